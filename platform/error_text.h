// Failures of the platform in words a person understands, the same words on every platform.
#pragma once

#include <string>
#include <system_error>

namespace quorvel {

// The reason for a failure reported through std::error_code ("not found", "permission
// denied", "the disk is full", "the file is too large", ...).
std::string describeErrorCode(const std::error_code& error);

}  // namespace quorvel
