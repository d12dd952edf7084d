// Paths as the system follows them (path_resolution.h), on Windows.
#include "path_resolution.h"

#include "windows_files.h"

namespace quorvel {

// The file that path finally names, links followed by the system: the one a replace must
// rewrite, so that the link keeps pointing at it. The path itself where it names no file yet.
bool resolvePath(const std::string& path, std::string* resolved, std::string*) {
  // Everything that allocates comes before the handle is opened or after it is closed: a
  // handle left open on the destination would make every later replace of it fail.
  const std::wstring wide = widen(path);
  std::wstring buffer(32768, L'\0');
  *resolved = path;
  HANDLE handle =
      ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return true;
  DWORD length = ::GetFinalPathNameByHandleW(
      handle, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
  ::CloseHandle(handle);
  if (length == 0 || length >= buffer.size()) return true;
  buffer.resize(length);
  *resolved = narrow(buffer);
  return true;
}

}  // namespace quorvel
