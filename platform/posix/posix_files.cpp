// The helpers the POSIX twins of the file layer share (posix_files.h).
#include "posix_files.h"

#include <sys/file.h>

#include <cerrno>
#include <system_error>

#include "error_text.h"

namespace quorvel {

// The reason for an errno value, in words a user understands.
std::string describeError(int error) {
  if (error == kNotRegularFile) return "not a regular file";
  if (error == EDQUOT) return "the disk quota is exhausted";
  return describeErrorCode(std::error_code(error, std::generic_category()));
}

void setError(std::string* err, int error) {
  if (err) *err = describeError(error);
}

std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether folder (described by info) is shared as the system's temporary folder is: sticky and
// writable by everyone. There another user may plant links and files under names we use.
bool isSharedFolder(const struct stat& info) {
  return S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) && (info.st_mode & S_IWOTH);
}

// Whether only root may change what the folder (described by info) holds: root's, and
// writable by no other user (its group's write bit only for root's own group).
bool onlyRootWrites(const struct stat& info) {
  return info.st_uid == 0 && (info.st_mode & S_IWOTH) == 0 &&
         ((info.st_mode & S_IWGRP) == 0 || info.st_gid == 0);
}

const char* linkRefusal(const struct stat& folder, const struct stat& link) {
  const uid_t user = ::geteuid();
  if (user == 0 && (link.st_uid != 0 || link.st_nlink != 1 || !onlyRootWrites(folder)))
    return kOtherUsersLink;
  // The kernel's protected_symlinks rule: a link in a shared folder is followed only when it
  // is the user's own or its owner owns the folder.
  if (isSharedFolder(folder) && link.st_uid != user && link.st_uid != folder.st_uid)
    return kPlantedLink;
  return nullptr;
}

// The kernel's protected_regular rule, likewise: an existing file in a shared folder is
// written only when it is the user's own or its owner owns the folder.
bool mayWriteFile(const struct stat& folder, const struct stat& file) {
  return !isSharedFolder(folder) || file.st_uid == ::geteuid() || file.st_uid == folder.st_uid;
}

int openRegularFileAt(int folder, const std::string& name, int flags, int* error) {
  int handle = ::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) {
    *error = errno;
    return -1;
  }
  struct stat info;
  if (::fstat(handle, &info) != 0) {
    *error = errno;
    ::close(handle);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = S_ISDIR(info.st_mode) ? EISDIR : kNotRegularFile;
    ::close(handle);
    return -1;
  }
  ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
  return handle;
}

// Takes an exclusive lock on the open file, waiting for it or not.
LockOutcome lockExclusive(int handle, bool wait) {
  for (;;) {
    if (::flock(handle, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return LockOutcome::kLocked;
    if (errno != EINTR) return lockOutcomeForError(errno);
  }
}

bool namesOpenFileAt(int folder, const std::string& name, int handle) {
  struct stat named, open;
  return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(handle, &open) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace quorvel
