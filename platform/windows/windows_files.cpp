// The helpers the Windows twins of the file layer share (windows_files.h).
#include "windows_files.h"

#include <system_error>

#include "error_text.h"

namespace quorvel {

// The reason for a Windows error code, in words a user understands: the words of the POSIX
// twin wherever the two mean the same (describeErrorCode), the system's own otherwise.
std::string describeError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return describeErrorCode(std::make_error_code(std::errc::no_such_file_or_directory));
    case ERROR_ACCESS_DENIED:
      return describeErrorCode(std::make_error_code(std::errc::permission_denied));
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return describeErrorCode(std::make_error_code(std::errc::operation_would_block));
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return describeErrorCode(std::make_error_code(std::errc::no_space_on_device));
    case ERROR_DIRECTORY:
      return describeErrorCode(std::make_error_code(std::errc::not_a_directory));
    case ERROR_FILENAME_EXCED_RANGE:
      return describeErrorCode(std::make_error_code(std::errc::filename_too_long));
    case ERROR_WRITE_PROTECT:
      return kWriteProtectedDisk;
    case ERROR_BAD_FILE_TYPE:
      return "not a regular file";
    default: {
      wchar_t* message = nullptr;
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                           FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
      std::string text = message ? narrow(message) : "error " + std::to_string(error);
      if (message) ::LocalFree(message);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
        text.pop_back();
      return text;
    }
  }
}

void setError(std::string* err, DWORD error) {
  if (err) *err = describeError(error);
}

// For reading or writing at offset on a handle opened for synchronous use.
OVERLAPPED overlappedAt(uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

bool isFolder(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Opens an existing file; a device (NUL, CON, a pipe) is refused as "not a regular file".
HANDLE openShared(const std::wstring& path, DWORD access, DWORD share, std::string* err) {
  HANDLE handle = ::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    if (err) *err = "not a regular file";
    ::SetLastError(ERROR_BAD_FILE_TYPE);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The most one ReadFile or WriteFile call moves.
DWORD chunkOf(size_t size) { return size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size); }

// Reads up to capacity bytes where the file's position is (at null) or at *at.
bool readChunk(intptr_t handle, char* buffer, size_t capacity, OVERLAPPED* at, size_t* got,
               std::string* err) {
  DWORD n = 0;
  if (!::ReadFile(handleOf(handle), buffer, chunkOf(capacity), &n, at)) {
    DWORD error = ::GetLastError();
    if (error != ERROR_HANDLE_EOF) {
      setError(err, error);
      return false;
    }
    n = 0;
  }
  *got = n;
  return true;
}

}  // namespace quorvel
