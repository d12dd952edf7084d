// What makes a file itself (file_identity.h), on Windows: its volume and file index.
#include "file_identity.h"

#include "windows_files.h"

namespace quorvel {

bool fileIdentity(const std::string& path, FileIdentity* identity, std::string* err) {
  const std::wstring wide = widen(path);
  HANDLE handle =
      ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    setError(err, ::GetLastError());
    return false;
  }
  // Nothing that allocates while the handle is open: a handle left open on a file would make
  // every later replace of it fail.
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = ::GetFileInformationByHandle(handle, &info) != 0;
  const DWORD error = ok ? 0 : ::GetLastError();
  ::CloseHandle(handle);
  if (!ok) {
    setError(err, error);
    return false;
  }
  identity->device = info.dwVolumeSerialNumber;
  identity->index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

}  // namespace quorvel
