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
// The words for a file that cannot be replaced because another program has it open without
// sharing it (Windows: the export still open in the viewer).
inline constexpr char kHeldOpen[] = "held by another program (is it open in another program?)";

// The reason for a failure reported through std::error_code ("not found", "permission
// denied", "the disk is full", "the file is too large", ...).
std::string describeErrorCode(const std::error_code& error);

}  // namespace quorvel
