#include "error_text.h"

namespace quorvel {

std::string describeErrorCode(const std::error_code& error) {
  // Compared with the portable conditions, so a Windows error code and an errno value that
  // mean the same read the same.
  if (error == std::errc::no_such_file_or_directory) return "not found";
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
    return kPermissionDenied;
  if (error == std::errc::not_a_directory) return "a part of the path is not a folder";
  if (error == std::errc::is_a_directory) return "is a folder";
  if (error == std::errc::no_space_on_device) return "the disk is full";
  if (error == std::errc::file_too_large) return "the file is too large";
  if (error == std::errc::read_only_file_system) return kReadOnlyFileSystem;
  if (error == std::errc::filename_too_long) return "the path is too long";
  if (error == std::errc::file_exists) return "a file of that name is in the way";
  if (error == std::errc::io_error) return "input/output error";
  if (error == std::errc::operation_would_block ||
      error == std::errc::resource_unavailable_try_again)
    return "held by another program";
  return error.message();
}

}  // namespace quorvel
