// The file layer on Windows: share modes hold the files, wide-character paths throughout.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <new>
#include <system_error>

#include "file_system.h"
#include "windows_text.h"

namespace quorvel {

namespace {

// The reason for a Windows error code, in words a user understands: the words of the POSIX
// twin wherever the two mean the same (describeErrorCode), the system's own otherwise.
std::string describeError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return describeErrorCode(std::make_error_code(std::errc::no_such_file_or_directory));
    case ERROR_ACCESS_DENIED: return describeErrorCode(std::make_error_code(std::errc::permission_denied));
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return describeErrorCode(std::make_error_code(std::errc::operation_would_block));
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return describeErrorCode(std::make_error_code(std::errc::no_space_on_device));
    case ERROR_DIRECTORY: return describeErrorCode(std::make_error_code(std::errc::not_a_directory));
    case ERROR_FILENAME_EXCED_RANGE: return describeErrorCode(std::make_error_code(std::errc::filename_too_long));
    case ERROR_WRITE_PROTECT: return "the disk is write-protected";
    case ERROR_BAD_FILE_TYPE: return "not a regular file";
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

HANDLE handleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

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
HANDLE openShared(const std::wstring& path, DWORD access, DWORD share, std::string* err = nullptr) {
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

std::atomic<unsigned> temporaryCounter{0};

// The temporaries being written, for the console's interrupt handler (Ctrl-C, Ctrl-Break,
// the console closed), which runs on a thread of its own: their open handles.
constexpr int kInterruptSlots = 4;
std::atomic<HANDLE> interruptHandles[kInterruptSlots];

int registerTemporary(HANDLE handle) {
  for (int slot = 0; slot < kInterruptSlots; ++slot) {
    HANDLE none = nullptr;
    if (interruptHandles[slot].compare_exchange_strong(none, handle)) return slot;
  }
  return -1;
}

void unregisterTemporary(int slot) {
  if (slot >= 0) interruptHandles[slot].store(nullptr);
}

// Marks every temporary being written for deletion: the system removes each when its handle
// closes, at the latest when the program ends. Then the default handling ends the program as
// an interrupted one (STATUS_CONTROL_C_EXIT).
BOOL WINAPI onConsoleInterrupt(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    for (std::atomic<HANDLE>& slot : interruptHandles) {
      HANDLE handle = slot.exchange(nullptr);
      if (!handle) continue;
      FILE_DISPOSITION_INFO gone = {TRUE};
      ::SetFileInformationByHandle(handle, FileDispositionInfo, &gone, sizeof gone);
    }
  }
  return FALSE;
}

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

std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Removes the temporaries in folder that a killed program left, whatever their destination.
// A live writer has its temporary open without delete sharing, so only stale ones can be
// deleted.
void removeStaleTemporaries(const std::string& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(widen(folder + "\\.quorvel-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::string entry = narrow(found.cFileName);
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && isOurTemporary(entry)) {
      std::wstring path = widen(folder + "\\" + entry);
      ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!::DeleteFileW(path.c_str())) ::SetFileAttributesW(path.c_str(), found.dwFileAttributes);
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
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

// The file that path finally names, links followed: the one a replace must rewrite, so that
// the link keeps pointing at it. The path itself where it names no file yet.
std::string finalPath(const std::string& path) {
  HANDLE handle = ::CreateFileW(widen(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return path;
  std::wstring buffer(32768, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(handle, buffer.data(),
                                             static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
  ::CloseHandle(handle);
  if (length == 0 || length >= buffer.size()) return path;
  buffer.resize(length);
  return narrow(buffer);
}

}  // namespace

InputFile::~InputFile() { close(); }

void InputFile::close() {
  if (handle_ != kNoHandle) ::CloseHandle(handleOf(handle_));
  handle_ = kNoHandle;
}

bool InputFile::read(char* buffer, size_t capacity, size_t* got, std::string* err) {
  return readChunk(handle_, buffer, capacity, nullptr, got, err);
}

bool InputFile::readAt(uint64_t offset, char* buffer, size_t capacity, size_t* got,
                       std::string* err) {
  OVERLAPPED at = overlappedAt(offset);
  return readChunk(handle_, buffer, capacity, &at, got, err);
}

bool InputFile::size(uint64_t* bytes, std::string* err) const {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(handleOf(handle_), &size)) {
    setError(err, ::GetLastError());
    return false;
  }
  *bytes = static_cast<uint64_t>(size.QuadPart);
  return true;
}

bool InputFile::state(FileState* state, std::string* err) const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handleOf(handle_), &info)) {
    setError(err, ::GetLastError());
    return false;
  }
  auto ticks = [](const FILETIME& time) {  // 100-nanosecond steps
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  };
  state->identity = {info.dwVolumeSerialNumber,
                     (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  state->size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  state->modified = ticks(info.ftLastWriteTime) * 100;
  state->changed = 0;
  return true;
}

bool openLog(const std::string& path, InputFile* file, std::string* err) {
  std::wstring wide = widen(path);
  if (isFolder(wide)) {
    if (err) *err = "is a folder";
    return false;
  }
  // No sharing: while the log is read, no other program has it open.
  HANDLE handle = openShared(wide, GENERIC_READ, 0, err);
  if (handle == INVALID_HANDLE_VALUE) {
    setError(err, ::GetLastError());
    return false;
  }
  file->adopt(reinterpret_cast<intptr_t>(handle));
  return true;
}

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
    HANDLE handle = openShared(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE);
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
  HANDLE handle = openShared(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    setError(err, error);
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? SettingsHold::kAbsent
                                                                          : SettingsHold::kUnreadable;
  }
  file->adopt(reinterpret_cast<intptr_t>(handle));
  if (forWriting && err) *err = "held by another program";
  return SettingsHold::kReadOnly;
}

AtomicOutputFile::~AtomicOutputFile() { abandon(); }

bool AtomicOutputFile::create(const std::string& path, std::string* err) {
  abandon();
  target_ = finalPath(path);
  DWORD attributes = ::GetFileAttributesW(widen(target_).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
      (attributes & FILE_ATTRIBUTE_READONLY)) {
    if (err) *err = "the file is read-only";
    return false;
  }
  const std::string folder = folderOf(target_);
  const size_t slash = target_.find_last_of("\\/");
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  removeStaleTemporaries(folder);
  // Six characters after the prefix, as the stale-temporary rule expects: a mix of the
  // process and a count, retried on a clash.
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_FILE_EXISTS;
  for (int round = 0; handle == INVALID_HANDLE_VALUE && error == ERROR_FILE_EXISTS && round < 64;
       ++round) {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    unsigned value = ::GetCurrentProcessId() * 2654435761u + temporaryCounter++ * 40503u;
    std::string suffix(6, '0');
    for (char& c : suffix) {
      c = kDigits[value % 36];
      value /= 36;
    }
    temporary_ = folder + "\\" + temporaryPrefix(name) + suffix;
    // DELETE: the interrupt handler marks it for deletion through this handle.
    handle = ::CreateFileW(widen(temporary_).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) error = ::GetLastError();
  }
  if (handle == INVALID_HANDLE_VALUE) {
    setError(err, error);
    temporary_.clear();
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
  interruptSlot_ = registerTemporary(handle);
  return true;
}

bool AtomicOutputFile::write(const char* data, size_t size, std::string* err) {
  while (size > 0) {
    DWORD written = 0;
    if (!::WriteFile(handleOf(handle_), data, chunkOf(size), &written, nullptr)) {
      setError(err, ::GetLastError());
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

bool AtomicOutputFile::commit(std::string* err) {
  // Made first: running out of memory here leaves the temporary to the destructor's abandon().
  const std::wstring temporary = widen(temporary_);
  const std::wstring target = widen(target_);
  bool ok = ::FlushFileBuffers(handleOf(handle_)) != 0;
  if (!ok) setError(err, ::GetLastError());
  // Forgotten by the interrupt handler before the rename: it must never delete the export.
  unregisterTemporary(interruptSlot_);
  interruptSlot_ = -1;
  ::CloseHandle(handleOf(handle_));
  handle_ = -1;
  if (ok) {
    ::SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!::MoveFileExW(temporary.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      setError(err, ::GetLastError());
      ok = false;
    }
  }
  if (!ok) {
    abandon();
    return false;
  }
  temporary_.clear();
  return true;
}

void AtomicOutputFile::abandon() {
  unregisterTemporary(interruptSlot_);
  interruptSlot_ = -1;
  if (handle_ != -1) ::CloseHandle(handleOf(handle_));
  handle_ = -1;
  if (!temporary_.empty()) {
    try {
      ::DeleteFileW(widen(temporary_).c_str());
    } catch (const std::bad_alloc&) {
      // No memory for its wide name: the next export into the folder removes it as stale.
    }
  }
  temporary_.clear();
}

bool replaceHeldFile(InputFile* held, const std::string& path, std::string_view content,
                     std::string* err) {
  AtomicOutputFile file;
  bool written = file.create(path, err) && file.write(content.data(), content.size(), err);
  // Windows cannot rename over a file that is open: release it only now, with the new
  // content complete beside it.
  held->close();
  return written && file.commit(err);
}

bool fileIdentity(const std::string& path, FileIdentity* identity, std::string* err) {
  HANDLE handle = ::CreateFileW(widen(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    setError(err, ::GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool ok = ::GetFileInformationByHandle(handle, &info) != 0;
  if (!ok) setError(err, ::GetLastError());
  ::CloseHandle(handle);
  if (!ok) return false;
  identity->device = info.dwVolumeSerialNumber;
  identity->index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool pathExists(const std::string& path) {
  return ::GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool createDirectories(const std::string& path, std::string* err) {
  std::error_code error;
  std::filesystem::path folder(widen(path));
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder, error)) {
    // std::filesystem reports errno-style or Windows codes by category: described by meaning.
    if (err) *err = error ? describeErrorCode(error) : "a part of the path is not a folder";
    return false;
  }
  return true;
}

bool isFolderWritable(const std::string& folder) {
  // Access rights on Windows are best learnt by trying.
  AtomicOutputFile probe;
  return probe.create(folder + "\\quorvel-write-test", nullptr);
}

std::string userConfigFolder() {
  const wchar_t* appData = ::_wgetenv(L"APPDATA");
  return appData ? narrow(appData) : std::string();
}

bool programPath(std::string* path, std::string* err) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      setError(err, ::GetLastError());
      return false;
    }
    if (length < buffer.size()) {
      buffer.resize(length);
      *path = narrow(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

void prepareMemory(void*, size_t) {}

void runWithInterruptsDeferred(const std::function<void()>& start) { start(); }

void removeTemporariesOnInterrupt() { ::SetConsoleCtrlHandler(onConsoleInterrupt, TRUE); }

bool interruptNowForTests(unsigned event) { return onConsoleInterrupt(event) != FALSE; }

bool standardErrorIsTerminal() { return ::_isatty(_fileno(stderr)) != 0; }

std::vector<std::string> commandLineArguments(int, char**) {
  // The narrow argv is in the ANSI code page; the wide command line holds every path exactly.
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(narrow(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace quorvel
