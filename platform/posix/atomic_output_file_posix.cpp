// Files replaced whole through a temporary (atomic_output_file.h), on POSIX: every step acts
// on the destination's folder as the walk held it.
#include "atomic_output_file.h"

#include <dirent.h>
#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>

#include "commit_gate.h"
#include "file_layer_seams.h"
#include "path_walk.h"
#include "posix_files.h"

namespace quorvel {

namespace {

// Writes all bytes where the file's position is, going on after short writes and interrupts.
bool writeAll(int file, const char* data, size_t size, std::string* err) {
  while (size > 0) {
    ssize_t written = ::write(file, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      setError(err, errno);
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Six letters and digits, unpredictable enough that no other user guesses the name first (a
// guess only costs us another round: names are made with O_EXCL).
std::string randomSuffix() {
  static constexpr char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // No entropy yet at boot: the clock and the process still tell rounds apart.
    static unsigned count = 0;
    uint64_t mixed =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<uint64_t>(::getpid()) << 32) ^ (++count * 0x9E3779B97F4A7C15u);
    for (unsigned char& byte : bytes) {
      byte = static_cast<unsigned char>(mixed);
      mixed = (mixed >> 8) | (mixed << 56);
    }
  }
  std::string suffix(sizeof bytes, '0');
  for (size_t i = 0; i < sizeof bytes; ++i) suffix[i] = kAlphabet[bytes[i] % 62];
  return suffix;
}

// The path under /proc through which an unnamed temporary is given a name (linkat with
// AT_SYMLINK_FOLLOW, which any user may do; linking the descriptor itself needs a privilege).
struct DescriptorPath {
  explicit DescriptorPath(int handle) {
    std::snprintf(text, sizeof text, "/proc/self/fd/%d", handle);
  }
  char text[32];
};

// Whether the unnamed temporary open as handle can be given a name later: /proc is there and
// shows this very file.
bool canBeNamed(int handle) {
  struct stat viaProc, open;
  return ::stat(DescriptorPath(handle).text, &viaProc) == 0 && ::fstat(handle, &open) == 0 &&
         viaProc.st_dev == open.st_dev && viaProc.st_ino == open.st_ino;
}

// Removes the temporaries in the held folder that a killed program left, whatever their
// destination: those that no live process holds locked. Our own temporaries are locked from
// creation to commit. In a shared folder only the user's own: another user's may be in use, or
// not ours at all.
void removeStaleTemporaries(int folder) {
  Descriptor listed(openHeldFolder(folder));
  if (!listed) return;  // a folder we may write but not read: nothing to find
  struct stat folderInfo;
  if (::fstat(listed.get(), &folderInfo) != 0) return;
  const bool shared = isSharedFolder(folderInfo);
  // fdopendir takes the descriptor; closedir closes it, on every way out.
  DIR* listing = ::fdopendir(listed.get());
  if (!listing) return;
  const int listedFolder = listed.release();
  struct Closer {
    DIR* listing;
    ~Closer() { ::closedir(listing); }
  } closer{listing};
  while (const dirent* entry = ::readdir(listing)) {
    if (!isOurTemporary(entry->d_name)) continue;
    Descriptor handle(
        ::openat(listedFolder, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!handle) continue;
    struct stat info;
    if (::fstat(handle.get(), &info) == 0 && S_ISREG(info.st_mode) &&
        (!shared || info.st_uid == ::geteuid()) &&
        lockExclusive(handle.get(), /*wait=*/false) == LockOutcome::kLocked &&
        namesOpenFileAt(listedFolder, entry->d_name, handle.get()))
      ::unlinkat(listedFolder, entry->d_name, 0);
  }
}

// Makes a named temporary for the destination name in folder, registered with the interrupt
// handler from the moment it exists and locked. Returns the descriptor, or -1 with *err.
int makeNamedTemporary(int folder, const std::string& name, std::string* temporary, int* slot,
                       std::string* err) {
  for (int round = 0; round < 16; ++round) {
    *temporary = temporaryPrefix(name) + randomSuffix();
    int handle;
    {
      // The interrupt handler must know the temporary from the moment it exists.
      InterruptsDeferred deferred;
      handle = ::openat(folder, temporary->c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (handle >= 0) *slot = registerTemporary(folder, *temporary);
    }
    if (handle < 0) {
      if (errno == EEXIST) continue;
      setError(err, errno);
      return -1;
    }
    // Held while written, so that no other export's clean-up takes it for a stale one. A
    // clean-up that took it between the creation and the lock has removed it: make another.
    lockExclusive(handle, /*wait=*/true);
    if (namesOpenFileAt(folder, *temporary, handle)) return handle;
    ::close(handle);
    unregisterTemporary(*slot);
    *slot = -1;
  }
  if (err) *err = "cannot keep a temporary file in the folder";
  return -1;
}

}  // namespace

AtomicOutputFile::~AtomicOutputFile() { abandon(); }

bool AtomicOutputFile::create(const std::string& path, std::string* err,
                              const OutputAccess& access) {
  abandon();
  WalkedPath walked;
  struct stat existing;
  bool exists = false;
  // The name may become a link between the walk and the look at it: walk again, so that the
  // link is judged as any other.
  for (int round = 0;; ++round) {
    if (round == kWalkRounds) {
      setError(err, ELOOP);
      return false;
    }
    if (!walkPath(path, MissingFolders::kFail, &walked, err)) return false;
    if (walked.name == ".") {
      setError(err, EISDIR);
      return false;
    }
    exists =
        ::fstatat(walked.folder.get(), walked.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) {
      setError(err, errno);
      return false;
    }
    if (!exists || !S_ISLNK(existing.st_mode)) break;
  }
  const int folder = walked.folder.get();
  if (exists && S_ISDIR(existing.st_mode)) {
    setError(err, EISDIR);
    return false;
  }
  // A FIFO, a socket or a device is no file to replace: it stays as it is.
  if (exists && !S_ISREG(existing.st_mode)) {
    setError(err, kNotRegularFile);
    return false;
  }
  struct stat folderInfo;
  if (exists && ::fstat(folder, &folderInfo) == 0 && !mayWriteFile(folderInfo, existing)) {
    if (err) *err = kPlantedFile;
    return false;
  }
  if (exists && S_ISREG(existing.st_mode) && (existing.st_mode & 0222) == 0) {
    if (err) *err = "the file is read-only";
    return false;
  }
  removeStaleTemporaries(folder);

  int handle = -1;
  if (!fileLayerSeams().namedTemporaries) {
    // An unnamed temporary: nothing in the folder until the commit names it.
    handle = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (handle >= 0 && !canBeNamed(handle)) {
      ::close(handle);
      handle = -1;
    }
    if (handle >= 0) lockExclusive(handle, /*wait=*/true);  // see the clean-up above
  }
  unnamed_ = handle >= 0;
  if (!unnamed_) {
    handle = makeNamedTemporary(folder, walked.name, &temporary_, &interruptSlot_, err);
    if (handle < 0) {
      temporary_.clear();
      return false;
    }
  }
  handle_ = handle;
  folder_ = walked.folder.release();
  target_ = walked.name;
  // Read and write bits only, ever: no setuid, setgid, sticky or execute bit comes from the
  // caller's bound or from what stood at the name.
  const mode_t bound = static_cast<mode_t>(access.permissions) & 0666;
  mode_t mask = ::umask(0);
  ::umask(mask);
  mode_t mode = bound & ~mask;
  if (exists && access.keptOwner == OutputAccess::kAnyOwner) {
    // The settings file: its owner (where the process may: root saving a user's file) and its
    // read and write bits within the bound.
    if (::fchown(handle, existing.st_uid, existing.st_gid) != 0) {
      // EPERM: an ordinary user cannot give a file away; the file then becomes the user's.
    }
    mode = existing.st_mode & bound;
  } else if (exists && static_cast<int64_t>(existing.st_uid) == access.keptOwner &&
             existing.st_uid != ::geteuid()) {
    // An export over a file of its log's owner (root converting a user's log): still theirs.
    // Anyone else's file at the name gives the export nothing: it is the caller's. The group is
    // the log's, so that the log's group bits mean what they meant for the log.
    if (::fchown(handle, existing.st_uid, static_cast<gid_t>(access.keptGroup)) != 0) {
      // EPERM: only root gives files away, and only root reaches this with another's file.
    }
  }
  ::fchmod(handle, mode);
  return true;
}

bool AtomicOutputFile::write(const char* data, size_t size, std::string* err) {
  if (!writeAll(fd(handle_), data, size, err)) return false;
  written_ += size;
#if defined(__linux__)
  // Start writing large files out to disk while the rest is still being made, so that the
  // flush at the commit waits for little more than the last stretch.
  // The stretch before that one is on disk by then (or soon): once it is, its pages leave the
  // cache, so a large export reuses the same memory instead of filling the cache with itself.
  constexpr uint64_t kWriteBehind = 8 << 20;
  if (written_ - flushStarted_ >= kWriteBehind) {
    const int file = fd(handle_);
    if (flushStarted_ > 0) {
      ::sync_file_range(
          file, static_cast<off_t>(dropped_), static_cast<off_t>(flushStarted_ - dropped_),
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
      ::posix_fadvise(file, static_cast<off_t>(dropped_),
                      static_cast<off_t>(flushStarted_ - dropped_), POSIX_FADV_DONTNEED);
      dropped_ = flushStarted_;
    }
    ::sync_file_range(file, static_cast<off_t>(flushStarted_),
                      static_cast<off_t>(written_ - flushStarted_), SYNC_FILE_RANGE_WRITE);
    flushStarted_ = written_;
  }
#endif
  return true;
}

bool AtomicOutputFile::commit(std::string* err) {
  const int handle = fd(handle_);
  const int folder = fd(folder_);
  // Nothing after the rename may fail (or allocate): the export is then in place.
  bool ok = ::fsync(handle) == 0;
  if (!ok) setError(err, errno);
  {
    // Held from the temporary's naming to the rename: a program ending by exit() meanwhile
    // waits for a commit under way, and refuses every later one (commit_gate.h).
    const CommitPermit permit;
    ok = ok && permit.granted(err);
    if (ok && unnamed_) {
      // An unnamed temporary is named only now, under a temporary name (a link cannot replace a
      // file), held and known to the interrupt handler for the moment before the rename.
      const DescriptorPath source(handle);
      for (int round = 0; round < 16; ++round) {
        temporary_ = temporaryPrefix(target_) + randomSuffix();
        InterruptsDeferred deferred;
        if (::linkat(AT_FDCWD, source.text, folder, temporary_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          interruptSlot_ = registerTemporary(folder, temporary_);
          break;
        }
        const int error = errno;
        temporary_.clear();
        if (error != EEXIST) {
          setError(err, error);
          ok = false;
          break;
        }
      }
      if (ok && temporary_.empty()) {
        if (err) *err = "cannot keep a temporary file in the folder";
        ok = false;
      }
    }
    // Renamed while still open and locked, so no clean-up can take it for a stale one; and
    // forgotten by the interrupt handler in the same step, so it never removes the export. The
    // rename replaces whatever is at the name, a link put there included: nothing is written
    // through one.
    if (ok) {
      InterruptsDeferred deferred;
      if (::renameat(folder, temporary_.c_str(), folder, target_.c_str()) == 0) {
        unregisterTemporary(interruptSlot_);
        interruptSlot_ = -1;
      } else {
        setError(err, errno);
        ok = false;
      }
    }
  }
  if (!ok) {
    abandon();
    return false;
  }
  temporary_.clear();
  ::close(handle);
  handle_ = -1;
  // Make the rename itself durable.
  const int synced = openHeldFolder(folder);
  if (synced >= 0) {
    ::fsync(synced);
    ::close(synced);
  }
  ::close(folder);
  folder_ = -1;
  return true;
}

void AtomicOutputFile::abandon() {
  {
    InterruptsDeferred deferred;
    unregisterTemporary(interruptSlot_);
    interruptSlot_ = -1;
    if (!temporary_.empty()) ::unlinkat(fd(folder_), temporary_.c_str(), 0);
  }
  if (handle_ >= 0) ::close(fd(handle_));  // an unnamed temporary goes with its descriptor
  if (folder_ >= 0) ::close(fd(folder_));
  handle_ = -1;
  folder_ = -1;
  unnamed_ = false;
  temporary_.clear();
}

bool replaceHeldFile(InputFile* held, const std::string& path, std::string_view content,
                     std::string* err) {
  // The lock stays until the new content is in place.
  bool ok = replaceFile(path, content, err);
  held->close();
  return ok;
}

}  // namespace quorvel
