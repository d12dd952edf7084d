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

#include "input_file.h"

namespace quorvel {

// Not an errno value: a path that names a FIFO, a device or a socket where a file is needed.
constexpr int kNotRegularFile = -2;

constexpr char kPlantedLink[] = "a link that another user put in a shared folder; not followed";
constexpr char kPlantedFile[] = "a file that another user put in a shared folder; not replaced";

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
// The kernel's protected_symlinks rule: whether a link in folder may be followed.
bool mayFollowLink(const struct stat& folder, const struct stat& link);
// The kernel's protected_regular rule: whether an existing file in folder may be written.
bool mayWriteFile(const struct stat& folder, const struct stat& file);

// Opens path with flags without ever blocking (a FIFO would wait for a writer) and only if it
// is a regular file. Returns the descriptor, or -1 with *error (an errno or kNotRegularFile).
int openRegularFile(const std::string& path, int flags, int* error);

// Takes an exclusive advisory lock on the open file, waiting for it or not.
LockOutcome lockExclusive(int handle, bool wait);

// Whether path names the file open as handle (no rename has put another file there).
bool namesOpenFile(const std::string& path, int handle);

// The temporaries being written, for the interrupt handler (interrupts_posix.cpp): a slot for
// path, or -1 when none is free; and the slot given back.
int registerTemporary(const std::string& path);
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
