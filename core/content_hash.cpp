#include "content_hash.h"

// The whole of XXH3 compiled into this file: no library to link, on any platform.
#define XXH_INLINE_ALL
#include "xxhash.h"

namespace quorvel {

namespace {

XXH3_state_t* stateIn(unsigned char* bytes) { return reinterpret_cast<XXH3_state_t*>(bytes); }

}  // namespace

ContentHash::ContentHash() {
  static_assert(sizeof(XXH3_state_t) <= kStateSize, "ContentHash::kStateSize is too small");
  static_assert(alignof(XXH3_state_t) <= 64, "ContentHash's state is not aligned enough");
  XXH3_64bits_reset(stateIn(state_));
}

void ContentHash::add(const char* data, size_t size) {
  if (size > 0) XXH3_64bits_update(stateIn(state_), data, size);
}

uint64_t ContentHash::value() const {
  return XXH3_64bits_digest(reinterpret_cast<const XXH3_state_t*>(state_));
}

}  // namespace quorvel
