// What makes a file itself, whatever path names it, and what tells its content apart from
// what it was earlier. Twins: file_identity_posix.cpp, file_identity_windows.cpp.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace quorvel {

// An existing file or folder: its device (volume) and its number there.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t index = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// An open file's identity, size and times of the last change (nanoseconds; 0 where the
// platform keeps no such time). Any write to the file changes a time, but on file systems
// whose times have one-second steps (or none) not always one that can be seen: what must not
// be missed is told by the bytes themselves (content_hash.h).
struct FileState {
  FileIdentity identity;
  uint64_t size = 0;
  int64_t modified = 0;         // the content's last change
  int64_t changed = 0;          // the last change of content or attributes (POSIX ctime)
  uint32_t permissions = 0666;  // who may read and write it (POSIX mode bits; 0666 on Windows)
  int64_t owner = -1;           // its owner and group (POSIX user and group ids; -1 on Windows)
  int64_t group = -1;
  bool operator==(const FileState&) const = default;
};

// The identity of the file or folder at path (links followed). Returns false with *err.
bool fileIdentity(const std::string& path, FileIdentity* identity, std::string* err);

// Whether both paths name one existing file (also through links). False when either is absent.
bool isSameFile(const std::string& a, const std::string& b);

}  // namespace quorvel
