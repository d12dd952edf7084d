// Failures of the platform in words a person understands, the same words on every platform.
#pragma once

#include <string>
#include <system_error>

namespace quorvel {

// The words of the failures that say a folder (or the disk it is on) may not be written: a
// front end may then offer another folder.
inline constexpr char kPermissionDenied[] = "permission denied";
inline constexpr char kReadOnlyFileSystem[] = "the file system is read-only";
inline constexpr char kWriteProtectedDisk[] = "the disk is write-protected";

// The reason for a failure reported through std::error_code ("not found", "permission
// denied", "the disk is full", "the file is too large", ...).
std::string describeErrorCode(const std::error_code& error);

}  // namespace quorvel
