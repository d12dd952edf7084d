// The parts of the file layer that are the same on every platform.
#include "file_system.h"

#include <cstdio>
#include <string>

namespace quorvel {

namespace {

constexpr std::string_view kTemporaryStart = ".quorvel-";
constexpr size_t kTemporarySuffix = 6;  // the random part after the prefix

}  // namespace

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

bool replaceFile(const std::string& path, std::string_view content, std::string* err) {
  AtomicOutputFile file;
  return file.create(path, err) && file.write(content.data(), content.size(), err) &&
         file.commit(err);
}

bool isSameFile(const std::string& a, const std::string& b) {
  FileIdentity first, second;
  return fileIdentity(a, &first, nullptr) && fileIdentity(b, &second, nullptr) && first == second;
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

std::string describeErrorCode(const std::error_code& error) {
  // Compared with the portable conditions, so a Windows error code and an errno value that
  // mean the same read the same.
  if (error == std::errc::no_such_file_or_directory) return "not found";
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
    return "permission denied";
  if (error == std::errc::not_a_directory) return "a part of the path is not a folder";
  if (error == std::errc::is_a_directory) return "is a folder";
  if (error == std::errc::no_space_on_device) return "the disk is full";
  if (error == std::errc::file_too_large) return "the file is too large";
  if (error == std::errc::read_only_file_system) return "the file system is read-only";
  if (error == std::errc::filename_too_long) return "the path is too long";
  if (error == std::errc::file_exists) return "a file of that name is in the way";
  if (error == std::errc::io_error) return "input/output error";
  if (error == std::errc::operation_would_block ||
      error == std::errc::resource_unavailable_try_again)
    return "held by another program";
  return error.message();
}

}  // namespace quorvel
