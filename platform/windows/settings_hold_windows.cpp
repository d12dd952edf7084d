// Holding the settings file (settings_hold.h), on Windows: a share mode on the file, or a
// named mutex for its place while the file does not exist yet.
#include "settings_hold.h"

#include <cwchar>
#include <cwctype>

#include "windows_files.h"

namespace quorvel {

namespace {

// The name of the mutex that holds the place of a settings file not yet created: one per full
// path (compared without case, as Windows does), for this session's programs.
std::wstring settingsPlaceName(const std::wstring& path) {
  wchar_t full[32768];
  DWORD length = ::GetFullPathNameW(path.c_str(), 32768, full, nullptr);
  std::wstring name = length > 0 && length < 32768 ? std::wstring(full, length) : path;
  uint64_t hash = 1469598103934665603ull;  // FNV-1a over the upper-cased path
  for (wchar_t c : name) {
    hash ^= static_cast<uint64_t>(::towupper(c));
    hash *= 1099511628211ull;
  }
  wchar_t text[64];
  swprintf(text, 64, L"Local\\quorvel-settings-%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace

SettingsHold openSettingsFile(const std::string& path, bool forWriting, InputFile* file,
                              std::string* err) {
  file->close();
  std::wstring wide = widen(path);
  if (isFolder(wide)) {
    if (err) *err = "is a folder";
    return SettingsHold::kUnreadable;
  }
  if (forWriting) {
    // Held for the rewrite: others may read it (and the rewrite may rename over it).
    HANDLE handle =
        openShared(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE);
    if (handle != INVALID_HANDLE_VALUE) {
      file->adopt(reinterpret_cast<intptr_t>(handle));
      return SettingsHold::kReadWrite;
    }
    DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) {
      // Not there yet: hold the place with a mutex named after the path until the rewrite
      // has created the file, so a second copy started meanwhile reads only.
      HANDLE place = ::CreateMutexW(nullptr, FALSE, settingsPlaceName(wide).c_str());
      if (place && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(place);
        if (err) *err = "held by another program";
        return SettingsHold::kReadOnly;  // with nothing to read
      }
      if (place) file->adopt(reinterpret_cast<intptr_t>(place));
      setError(err, error);
      return SettingsHold::kAbsent;
    }
    handle = openShared(wide, GENERIC_READ, FILE_SHARE_READ);
    if (handle != INVALID_HANDLE_VALUE) {
      file->adopt(reinterpret_cast<intptr_t>(handle));
      if (err) *err = "may not be written";
      return SettingsHold::kReadOnly;
    }
  }
  // Read only, sharing reading and writing: a second copy of the program gets here.
  HANDLE handle =
      openShared(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    setError(err, error);
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? SettingsHold::kAbsent
               : SettingsHold::kUnreadable;
  }
  file->adopt(reinterpret_cast<intptr_t>(handle));
  if (forWriting && err) *err = "held by another program";
  return SettingsHold::kReadOnly;
}

}  // namespace quorvel
