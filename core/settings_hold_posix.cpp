// Holding the settings file (settings_hold.h), on POSIX: an advisory lock on the file, or on
// its folder while the file does not exist yet.
#include "settings_hold.h"

#include <cerrno>

#include "folders.h"
#include "path_resolution.h"
#include "posix_files.h"

namespace quorvel {

namespace {

// Opens folder, or the nearest existing folder above it, for locking. -1 when none opens.
int openNearestFolder(std::string folder) {
  for (int depth = 0; depth < 64; ++depth) {
    int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle >= 0 || errno != ENOENT || folder == "/" || folder == ".") return handle;
    folder = folderOf(folder);
  }
  return -1;
}

}  // namespace

SettingsHold openSettingsFile(const std::string& requested, bool forWriting, InputFile* file,
                              std::string* err) {
  file->close();
  // Links followed only as the kernel's protections would; never replaced where refused.
  std::string path;
  if (!resolvePath(requested, &path, err)) return SettingsHold::kUnreadable;
  // A few rounds at most: each retry follows another copy's rewrite that landed meanwhile.
  for (int round = 0; forWriting && round < 8; ++round) {
    int error = 0;
    int handle = openRegularFile(path, O_RDWR, &error);
    if (handle >= 0) {
      struct stat info;
      if (::fstat(handle, &info) == 0 && (info.st_mode & 0222) == 0) {
        ::close(handle);  // read-only by its mode: root could write it, but must not
        if (err) *err = "the file is read-only";
        break;
      }
      file->adopt(handle);
      if (lockExclusive(handle, /*wait=*/false) == LockOutcome::kHeld) {
        // Another copy of the program holds it: read it, but leave the rewrite to that copy.
        setError(err, EWOULDBLOCK);
        return SettingsHold::kReadOnly;
      }
      // Another copy may have renamed its rewrite over the path between the open and the
      // lock: then the file held is no longer the settings file.
      if (namesOpenFile(path, handle)) return SettingsHold::kReadWrite;
      file->close();
      continue;
    }
    if (error != ENOENT) break;  // may not be written, or no file: try reading only
    // Not there yet: hold the folder that will hold it until the rewrite has created it.
    int folder = openNearestFolder(folderOf(path));
    if (folder >= 0) {
      file->adopt(folder);
      if (lockExclusive(folder, /*wait=*/false) == LockOutcome::kHeld) {
        file->close();
        setError(err, EWOULDBLOCK);
        return SettingsHold::kReadOnly;  // with nothing to read
      }
      if (pathExists(path)) {  // another copy created it meanwhile: take it as it is now
        file->close();
        continue;
      }
    }
    setError(err, ENOENT);
    return SettingsHold::kAbsent;
  }
  int error = 0;
  int handle = openRegularFile(path, O_RDONLY, &error);
  if (handle < 0) {
    setError(err, error);
    return error == ENOENT ? SettingsHold::kAbsent : SettingsHold::kUnreadable;
  }
  file->adopt(handle);
  if (forWriting && err && err->empty()) *err = "may not be written";
  return SettingsHold::kReadOnly;
}

}  // namespace quorvel
