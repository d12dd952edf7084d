// What makes a file itself (file_identity.h), on Windows: its volume and file index.
#include "file_identity.h"

#include "windows_files.h"

namespace quorvel {

bool fileIdentity(const std::string& path, FileIdentity* identity, std::string* err) {
  // Access 0 asks for metadata only, so read permission isn't needed; without
  // FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened.
  HANDLE handle = ::CreateFileW(widen(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    setError(err, ::GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool ok = ::GetFileInformationByHandle(handle, &info) != 0;
  // Taken before CloseHandle, which may overwrite the last error.
  if (!ok) setError(err, ::GetLastError());
  ::CloseHandle(handle);
  if (!ok) return false;
  identity->device = info.dwVolumeSerialNumber;
  // Widened before the shift, since shifting 32 bits by 32 is undefined: high 1, low 2 give
  // 0x100000002.
  identity->index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

}  // namespace quorvel
