// The part of InputFile that is the same on every platform.
#include "input_file.h"

#include <string>

namespace quorvel {

bool InputFile::readAll(std::string* content, size_t limit, std::string* err) {
  content->clear();
  auto tooLarge = [&] {
    content->clear();
    if (err) *err = "too large to read (over " + std::to_string(limit) + " bytes)";
    return false;
  };
  uint64_t expected = 0;
  if (size(&expected, nullptr)) {
    if (expected > limit) return tooLarge();
    content->reserve(static_cast<size_t>(expected));
  }
  char block[1 << 16];
  for (;;) {
    size_t got = 0;
    if (!read(block, sizeof block, &got, err)) return false;
    if (got == 0) return true;
    if (got > limit - content->size()) return tooLarge();  // it grew past its size
    content->append(block, got);
  }
}

}  // namespace quorvel
