// The log and other files read (input_file.h), on POSIX: advisory locks (flock) stand in for
// Windows' share modes.
#include "input_file.h"

#include <cerrno>

#include "path_walk.h"
#include "posix_files.h"

namespace quorvel {

InputFile::~InputFile() { close(); }

void InputFile::close() {
  if (handle_ != kNoHandle) ::close(fd(handle_));  // closing also drops the lock
  handle_ = kNoHandle;
}

bool InputFile::read(char* buffer, size_t capacity, size_t* got, std::string* err) {
  for (;;) {
    ssize_t n = ::read(fd(handle_), buffer, capacity);
    if (n >= 0) {
      *got = static_cast<size_t>(n);
      return true;
    }
    if (errno != EINTR) {
      setError(err, errno);
      return false;
    }
  }
}

bool InputFile::readAt(uint64_t offset, char* buffer, size_t capacity, size_t* got,
                       std::string* err) {
  for (;;) {
    ssize_t n = ::pread(fd(handle_), buffer, capacity, static_cast<off_t>(offset));
    if (n >= 0) {
      *got = static_cast<size_t>(n);
      return true;
    }
    if (errno != EINTR) {
      setError(err, errno);
      return false;
    }
  }
}

bool InputFile::size(uint64_t* bytes, std::string* err) const {
  struct stat info;
  if (::fstat(fd(handle_), &info) != 0) {
    setError(err, errno);
    return false;
  }
  *bytes = static_cast<uint64_t>(info.st_size);
  return true;
}

bool InputFile::state(FileState* state, std::string* err) const {
  struct stat info;
  if (::fstat(fd(handle_), &info) != 0) {
    setError(err, errno);
    return false;
  }
  auto nanoseconds = [](const struct timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
  };
  state->identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  state->size = static_cast<uint64_t>(info.st_size);
  state->modified = nanoseconds(info.st_mtim);
  state->changed = nanoseconds(info.st_ctim);
  state->permissions = static_cast<uint32_t>(info.st_mode & 07777);
  state->owner = static_cast<int64_t>(info.st_uid);
  state->group = static_cast<int64_t>(info.st_gid);
  return true;
}

LockOutcome lockOutcomeForError(int error) {
  return error == EWOULDBLOCK || error == EAGAIN ? LockOutcome::kHeld : LockOutcome::kUnsupported;
}

bool openLog(const std::string& path, InputFile* file, std::string* err) {
  // The log is opened in the folder the walk held, never through a link: a link put at its
  // name after the walk sends the walk round again, to be judged as any link.
  for (int round = 0; round < kWalkRounds; ++round) {
    WalkedPath walked;
    if (!walkPath(path, MissingFolders::kFail, &walked, err)) return false;
    int error = 0;
    int handle = openRegularFileAt(walked.folder.get(), walked.name, O_RDONLY, &error);
    if (handle < 0 && error == ELOOP) continue;
    if (handle < 0) {
      setError(err, error);
      return false;
    }
    file->adopt(handle);
    if (lockExclusive(handle, /*wait=*/false) == LockOutcome::kHeld) {
      setError(err, EWOULDBLOCK);
      file->close();
      return false;
    }
    return true;
  }
  setError(err, ELOOP);
  return false;
}

}  // namespace quorvel
