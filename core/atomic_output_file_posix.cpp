// Files replaced whole through a temporary (atomic_output_file.h), on POSIX.
#include "atomic_output_file.h"

#include <dirent.h>
#include <sys/file.h>

#include <cerrno>
#include <memory>

#include "path_resolution.h"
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

// Removes the temporaries in folder that a killed program left, whatever their destination:
// those that no live process holds locked. Our own temporaries are locked from creation to
// commit.
void removeStaleTemporaries(const std::string& folder) {
  // In a shared folder only the user's own: another user's may be in use, or not ours at all.
  struct stat folderInfo;
  if (::stat(folder.c_str(), &folderInfo) != 0) return;
  const bool shared = isSharedFolder(folderInfo);
  // Closed on every way out: running out of memory for a name must not leak the listing.
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing.get())) {
    if (!isOurTemporary(entry->d_name)) continue;
    std::string path = folder + "/" + entry->d_name;
    int handle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) continue;
    struct stat info;
    if (::fstat(handle, &info) == 0 && S_ISREG(info.st_mode) &&
        (!shared || info.st_uid == ::geteuid()) &&
        lockExclusive(handle, /*wait=*/false) == LockOutcome::kLocked &&
        namesOpenFile(path, handle))
      ::unlink(path.c_str());
    ::close(handle);
  }
}

}  // namespace

AtomicOutputFile::~AtomicOutputFile() { abandon(); }

bool AtomicOutputFile::create(const std::string& path, std::string* err) {
  abandon();
  if (!resolvePath(path, &target_, err)) return false;
  const std::string folder = folderOf(target_);
  const size_t slash = target_.find_last_of('/');
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  struct stat existing, folderInfo;
  const bool exists = ::stat(target_.c_str(), &existing) == 0;
  if (exists && ::stat(folder.c_str(), &folderInfo) == 0 && !mayWriteFile(folderInfo, existing)) {
    if (err) *err = kPlantedFile;
    return false;
  }
  if (exists && S_ISREG(existing.st_mode) && (existing.st_mode & 0222) == 0) {
    if (err) *err = "the file is read-only";
    return false;
  }
  removeStaleTemporaries(folder);

  int handle = -1;
  for (int round = 0; handle < 0 && round < 8; ++round) {
    temporary_ = folder + "/" + temporaryPrefix(name) + "XXXXXX";
    {
      // The interrupt handler must know the temporary from the moment it exists.
      InterruptsDeferred deferred;
      handle = ::mkostemp(temporary_.data(), O_CLOEXEC);
      if (handle >= 0) interruptSlot_ = registerTemporary(temporary_);
    }
    if (handle < 0) {
      setError(err, errno);
      temporary_.clear();
      return false;
    }
    // Held while written, so that no other export's clean-up takes it for a stale one. A
    // clean-up that took it between the creation and the lock has removed it: make another.
    lockExclusive(handle, /*wait=*/true);
    if (!namesOpenFile(temporary_, handle)) {
      ::close(handle);
      handle = -1;
      unregisterTemporary(interruptSlot_);
      interruptSlot_ = -1;
    }
  }
  if (handle < 0) {
    if (err) *err = "cannot keep a temporary file in the folder";
    temporary_.clear();
    return false;
  }
  handle_ = handle;
  // Keep the owner (where the process may: root saving a user's file) and the permission bits
  // of the file being replaced; a new file gets the usual ones.
  mode_t mode;
  if (exists) {
    if (::fchown(handle, existing.st_uid, existing.st_gid) != 0) {
      // EPERM: an ordinary user cannot give a file away; the file then becomes the user's.
    }
    mode = existing.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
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
  int handle = fd(handle_);
  // Nothing after the rename may fail (or allocate): the export is then in place.
  const std::string folderPath = folderOf(target_);
  bool ok = ::fsync(handle) == 0;
  if (!ok) setError(err, errno);
  // Renamed while still open and locked, so no clean-up can take it for a stale one; and
  // forgotten by the interrupt handler in the same step, so it never removes the export.
  if (ok) {
    InterruptsDeferred deferred;
    if (::rename(temporary_.c_str(), target_.c_str()) == 0) {
      unregisterTemporary(interruptSlot_);
      interruptSlot_ = -1;
    } else {
      setError(err, errno);
      ok = false;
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
  int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

void AtomicOutputFile::abandon() {
  unregisterTemporary(interruptSlot_);
  interruptSlot_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  if (handle_ >= 0) ::close(fd(handle_));
  handle_ = -1;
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
