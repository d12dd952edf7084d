// The part of file identities that is the same on every platform.
#include "file_identity.h"

namespace quorvel {

bool isSameFile(const std::string& a, const std::string& b) {
  FileIdentity first, second;
  return fileIdentity(a, &first, nullptr) && fileIdentity(b, &second, nullptr) && first == second;
}

}  // namespace quorvel
