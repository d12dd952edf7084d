// Files opened for reading: the log, held so that no other program has it meanwhile, and the
// settings file (settings_hold.h). Twins: input_file_posix.cpp (an advisory lock stands in
// for a share mode), input_file_windows.cpp (share modes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "file_identity.h"

namespace quorvel {

// A file open for reading. Closed by close() or on destruction.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Reads up to capacity bytes; *got is 0 at the end. Returns false with *err on failure.
  bool read(char* buffer, size_t capacity, size_t* got, std::string* err);
  // Reads the rest of the file into *content, if it holds at most limit bytes: memory and
  // time stay bounded whatever size the file reports or grows to. Returns false with *err on
  // failure, and with *err "too large to read (over LIMIT bytes)" beyond the limit.
  bool readAll(std::string* content, size_t limit, std::string* err);
  // Reads up to capacity bytes from offset on, without moving where read() goes on; *got is
  // 0 at the end. Several threads may read one file this way at once. Returns false with
  // *err on failure.
  bool readAt(uint64_t offset, char* buffer, size_t capacity, size_t* got, std::string* err);
  // The file's size in bytes. Returns false with *err on failure (err may be null).
  bool size(uint64_t* bytes, std::string* err) const;
  // The file's state now. Returns false with *err on failure.
  bool state(FileState* state, std::string* err) const;
  bool isOpen() const { return handle_ != kNoHandle; }
  // Releases the file and any lock held on it.
  void close();
  // Takes ownership of a platform file handle (for the platform layer itself).
  void adopt(intptr_t handle) {
    close();
    handle_ = handle;
  }

 private:
  static constexpr intptr_t kNoHandle = -1;
  intptr_t handle_ = kNoHandle;
};

// Opens the log for reading only, held so that no other program has it at the same time (on
// POSIX an exclusive advisory lock, skipped where the file system cannot lock, as on some
// network file systems). Never blocks: a FIFO or device is refused before it is read. The
// path is walked as posix/path_walk.h says (POSIX). Returns false with *err: "not found",
// "permission denied", "is a folder", "not a regular file", "held by another program", "a
// link that another user put in a shared folder; not followed", ...
bool openLog(const std::string& path, InputFile* file, std::string* err);

#ifndef _WIN32
// What a failed flock() means: only "would block" is another holder; a file system that
// cannot lock (EBADF on NFS for a read-only file, ENOLCK, EOPNOTSUPP, ...) is used unlocked.
enum class LockOutcome { kLocked, kHeld, kUnsupported };
LockOutcome lockOutcomeForError(int error);
#endif

}  // namespace quorvel
