// Holding the settings file (settings_hold.h), on POSIX: an advisory lock on the file, or on
// its folder while the file does not exist yet; the file opened in the folder the walk held.
#include "settings_hold.h"

#include <cerrno>

#include "path_walk.h"
#include "posix_files.h"

namespace quorvel {

namespace {

// Holds (locks) folder, or the nearest existing folder above it while it does not exist, so
// that a second copy of the program finds the place taken. Returns the descriptor, or -1.
int openNearestFolder(std::string folder) {
  for (int depth = 0; depth < 64; ++depth) {
    Descriptor held;
    int error = 0;
    if (walkToFolder(folder, MissingFolders::kFail, &held, nullptr, &error))
      return openHeldFolder(held.get());
    if (error != ENOENT || folder == "/" || folder == ".") return -1;
    folder = folderOf(folder);
  }
  return -1;
}

// Holds the place of a settings file not made yet: locks held (a folder's descriptor, or -1
// when none could be opened), which file takes over. Returns whether another copy of the
// program holds the place already; file is then closed and *err says so.
bool placeTakenByAnotherCopy(int held, InputFile* file, std::string* err) {
  if (held < 0) return false;
  file->adopt(held);
  if (lockExclusive(held, /*wait=*/false) != LockOutcome::kHeld) return false;
  file->close();
  setError(err, EWOULDBLOCK);
  return true;
}

}  // namespace

SettingsHold openSettingsFile(const std::string& path, bool forWriting, InputFile* file,
                              std::string* err) {
  file->close();
  WalkedPath walked;
  // A few rounds at most: each retry follows another copy's rewrite that landed meanwhile, or
  // a link put at the name after the walk (judged by the next walk as any link).
  for (int round = 0; round < kWalkRounds; ++round) {
    // Links followed only where linkRefusal allows; never replaced where refused.
    int walkError = 0;
    if (!walkPath(path, MissingFolders::kFail, &walked, err, &walkError)) {
      if (walkError != ENOENT) return SettingsHold::kUnreadable;
      // A folder on the way is missing: hold the nearest one above it, as for a missing file.
      if (forWriting && placeTakenByAnotherCopy(openNearestFolder(folderOf(path)), file, err))
        return SettingsHold::kReadOnly;  // with nothing to read
      return SettingsHold::kAbsent;
    }
    const int folder = walked.folder.get();
    int error = 0;
    int handle = -1;
    if (forWriting) handle = openRegularFileAt(folder, walked.name, O_RDWR, &error);
    if (forWriting && handle >= 0) {
      struct stat info;
      if (::fstat(handle, &info) == 0 && (info.st_mode & 0222) == 0) {
        ::close(handle);  // read-only by its mode: root could write it, but must not
        if (err) *err = "the file is read-only";
        forWriting = false;
        continue;
      }
      file->adopt(handle);
      if (lockExclusive(handle, /*wait=*/false) == LockOutcome::kHeld) {
        // Another copy of the program holds it: read it, but leave the rewrite to that copy.
        setError(err, EWOULDBLOCK);
        return SettingsHold::kReadOnly;
      }
      // Another copy may have renamed its rewrite over the name between the open and the
      // lock: then the file held is no longer the settings file.
      if (namesOpenFileAt(folder, walked.name, handle)) return SettingsHold::kReadWrite;
      file->close();
      continue;
    }
    if (forWriting && error == ENOENT) {
      // Not there yet: hold the folder that will hold it until the rewrite has created it.
      if (placeTakenByAnotherCopy(openHeldFolder(folder), file, err))
        return SettingsHold::kReadOnly;  // with nothing to read
      struct stat info;
      if (file->isOpen() &&
          ::fstatat(folder, walked.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        file->close();  // another copy created it meanwhile: take it as it is now
        continue;
      }
      setError(err, ENOENT);
      return SettingsHold::kAbsent;
    }
    if (forWriting && error == ELOOP) continue;  // a link since the walk: walk again
    // May not be written, or no file: read it only.
    handle = openRegularFileAt(folder, walked.name, O_RDONLY, &error);
    if (handle < 0 && error == ELOOP) continue;
    if (handle < 0) {
      setError(err, error);
      return error == ENOENT ? SettingsHold::kAbsent : SettingsHold::kUnreadable;
    }
    file->adopt(handle);
    if (forWriting && err && err->empty()) *err = "may not be written";
    return SettingsHold::kReadOnly;
  }
  setError(err, ELOOP);
  return SettingsHold::kUnreadable;
}

}  // namespace quorvel
