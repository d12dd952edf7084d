// What the POSIX twins of the file layer share: errno in words, opening regular files without
// blocking, locks, the shared-folder rules, and the record of the temporaries being written
// that the interrupt handler reads. For the file layer's own .cpp files only.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>

#include "input_file.h"

namespace quorvel {

// Not an errno value: a path that names a FIFO, a device or a socket where a file is needed.
constexpr int kNotRegularFile = -2;

constexpr char kPlantedLink[] = "a link that another user put in a shared folder; not followed";
constexpr char kPlantedFile[] = "a file that another user put in a shared folder; not replaced";
constexpr char kOtherUsersLink[] = "a link that another user could have placed; not followed";

// How often a step walks its path again when the name it walked to became a link before it
// was used (each round judges the link afresh), before it gives up with ELOOP.
constexpr int kWalkRounds = 8;

// A descriptor, closed when this goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// The reason for an errno value (or kNotRegularFile), in words a user understands.
std::string describeError(int error);
// *err = describeError(error), where err is given.
void setError(std::string* err, int error);

inline int fd(intptr_t handle) { return static_cast<int>(handle); }

// The folder part of path ("." when it has none, "/" at the root).
std::string folderOf(const std::string& path);

// Whether the folder described by info is shared as the system's temporary folder is: sticky
// and writable by everyone. There another user may plant links and files under our names.
bool isSharedFolder(const struct stat& info);
// Why the link described by link, in the folder described by folder, must not be followed,
// or null when it may be. As root (kOtherUsersLink), any link but root's own with one name in
// a folder of root's that no other user may write: root following it would read or write
// wherever another user points, and another user may have made the link (any user's), put it
// there (a folder they may write), or hard-linked one of root's many links into a folder of
// theirs (a second name). Otherwise the kernel's protected_symlinks rule (kPlantedLink),
// whatever the machine's settings.
const char* linkRefusal(const struct stat& folder, const struct stat& link);
// The kernel's protected_regular rule: whether an existing file in folder may be written.
bool mayWriteFile(const struct stat& folder, const struct stat& file);

// Opens the entry name of the held folder with flags, never through a link (O_NOFOLLOW:
// ELOOP when name is one), without ever blocking (a FIFO would wait for a writer) and only if
// it is a regular file. Returns the descriptor, or -1 with *error (an errno or
// kNotRegularFile).
int openRegularFileAt(int folder, const std::string& name, int flags, int* error);

// Takes an exclusive advisory lock on the open file, waiting for it or not.
LockOutcome lockExclusive(int handle, bool wait);

// Whether the entry name of the held folder is the file open as handle (no rename has put
// another file, or a link, there).
bool namesOpenFileAt(int folder, const std::string& name, int handle);

// The named temporaries being written, for the interrupt handler (interrupts_posix.cpp): a
// slot for the entry name of the held folder (the descriptor stays the caller's and must stay
// open until the slot is given back), or -1 when none is free; and the slot given back.
int registerTemporary(int folder, const std::string& name);
void unregisterTemporary(int slot);

// Holds the interrupting signals back for its lifetime (they are delivered afterwards), so
// that a temporary and the handler's record of it change together.
class InterruptsDeferred {
 public:
  InterruptsDeferred();
  ~InterruptsDeferred();
  InterruptsDeferred(const InterruptsDeferred&) = delete;
  InterruptsDeferred& operator=(const InterruptsDeferred&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace quorvel
