// Taking the page faults of a large buffer ahead of the thread that fills it. Twins:
// memory_prefault_posix.cpp, memory_prefault_windows.cpp.
#pragma once

#include <cstddef>

namespace quorvel {

// Takes the page faults of a large buffer that is about to be filled (Linux: populated for
// writing), so that they can be taken on another thread ahead of the one that fills it. Its
// contents do not change. Elsewhere, or where the system cannot, nothing happens.
void prepareMemory(void* data, size_t size);

}  // namespace quorvel
