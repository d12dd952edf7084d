// Taking a buffer's page faults ahead (memory_prefault.h): nothing to do on Windows.
#include "memory_prefault.h"

namespace quorvel {

void prepareMemory(void*, size_t) {}

}  // namespace quorvel
