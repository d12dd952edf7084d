// A fast hash of a file's bytes as they are read (XXH3, 64 bits): two readings of a log that
// give the same hash saw the same bytes, whatever its size and time stamps say. File systems
// with one-second time stamps (ext2, vfat, many network shares and memory cards) cannot show a
// rewrite within the same second; the bytes themselves can.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel {

class ContentHash {
 public:
  ContentHash();
  ContentHash(const ContentHash&) = delete;
  ContentHash& operator=(const ContentHash&) = delete;

  // Takes the next bytes of the file, in the order they stand in it.
  void add(const char* data, size_t size);
  // The hash of every byte taken so far. Allocates nothing and never fails.
  uint64_t value() const;

 private:
  // xxHash's streaming state, kept here so that a hash costs no allocation (its size and
  // alignment are checked against the library's in content_hash.cpp).
  static constexpr size_t kStateSize = 640;
  alignas(64) unsigned char state_[kStateSize];
};

}  // namespace quorvel
