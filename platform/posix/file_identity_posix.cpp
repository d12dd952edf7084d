// What makes a file itself (file_identity.h), on POSIX: its device and inode.
#include "file_identity.h"

#include <cerrno>

#include "posix_files.h"

namespace quorvel {

bool fileIdentity(const std::string& path, FileIdentity* identity, std::string* err) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    setError(err, errno);
    return false;
  }
  identity->device = static_cast<uint64_t>(info.st_dev);
  identity->index = static_cast<uint64_t>(info.st_ino);
  return true;
}

}  // namespace quorvel
