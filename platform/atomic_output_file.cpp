// The parts of the atomic replacement that are the same on every platform: the temporaries' names.
#include "atomic_output_file.h"

#include <cstdio>

namespace quorvel {

namespace {

constexpr std::string_view kTemporaryStart = ".quorvel-";
constexpr size_t kTemporarySuffix = 6;  // the random part after the prefix

}  // namespace

bool replaceFile(const std::string& path, std::string_view content, std::string* err) {
  AtomicOutputFile file;
  return file.create(path, err) && file.write(content.data(), content.size(), err) &&
         file.commit(err);
}

std::string temporaryPrefix(std::string_view fileName) {
  // FNV-1a: a short, stable tag of the destination's name, so that its temporaries are found
  // again without a name that grows with the destination's.
  uint32_t hash = 2166136261u;
  for (char c : fileName) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  char tag[9];
  std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(hash));
  return std::string(kTemporaryStart) + tag + "-";
}

bool isOurTemporary(std::string_view entryName) {
  // ".quorvel-" + 8 hexadecimal digits + "-" + 6 letters or digits.
  const size_t tag = kTemporaryStart.size();
  if (entryName.size() != tag + 9 + kTemporarySuffix || !entryName.starts_with(kTemporaryStart) ||
      entryName[tag + 8] != '-')
    return false;
  auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  auto isAlnum = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  for (size_t i = tag; i < tag + 8; ++i)
    if (!isHex(entryName[i])) return false;
  for (size_t i = tag + 9; i < entryName.size(); ++i)
    if (!isAlnum(entryName[i])) return false;
  return true;
}

}  // namespace quorvel
