// Taking a buffer's page faults ahead (memory_prefault.h), on Linux.
#include "memory_prefault.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace quorvel {

void prepareMemory(void* data, size_t size) {
#if defined(MADV_POPULATE_WRITE)
  // Whole pages only, in steps, so the reader can start on the first ones meanwhile.
  constexpr uintptr_t kPage = 4096;
  constexpr uintptr_t kStep = uintptr_t{4} << 20;
  uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kPage - 1);
  for (uintptr_t at = begin; at < end; at += kStep) {
    size_t length = static_cast<size_t>(std::min(kStep, end - at));
    if (::madvise(reinterpret_cast<void*>(at), length, MADV_POPULATE_WRITE) != 0) return;
  }
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace quorvel
