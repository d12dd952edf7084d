// The log and other files read (input_file.h), on Windows: share modes hold the files.
#include "input_file.h"

#include "windows_files.h"

namespace quorvel {

InputFile::~InputFile() { close(); }

void InputFile::close() {
  if (handle_ != kNoHandle) ::CloseHandle(handleOf(handle_));
  // So that a second call, such as the destructor's after an explicit close, does nothing.
  handle_ = kNoHandle;
}

// At the end of the file this succeeds with *got 0; one call moves at most 1 GiB.
bool InputFile::read(char* buffer, size_t capacity, size_t* got, std::string* err) {
  return readChunk(handle_, buffer, capacity, nullptr, got, err);
}

bool InputFile::readAt(uint64_t offset, char* buffer, size_t capacity, size_t* got,
                       std::string* err) {
  // On a synchronous handle this also moves the file's position, which a later read() starts from.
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
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                                time.dwLowDateTime);
  };
  // The same pair as fileIdentity gives for a path; high 1 and low 2 make index 0x100000002.
  state->identity = {info.dwVolumeSerialNumber,
                     (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  state->size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  state->modified = ticks(info.ftLastWriteTime) * 100;
  // The structure holds no change time, so this never tells two states apart.
  state->changed = 0;
  return true;
}

bool openLog(const std::string& path, InputFile* file, std::string* err) {
  std::wstring wide = widen(path);
  // Without this check a folder would fail to open as access denied.
  if (isFolder(wide)) {
    if (err) *err = "is a folder";
    return false;
  }
  // No sharing: while the log is read, no other program has it open.
  HANDLE handle = openShared(wide, GENERIC_READ, 0, err);
  if (handle == INVALID_HANDLE_VALUE) {
    // For a device openShared set ERROR_BAD_FILE_TYPE, which gives "not a regular file" again.
    setError(err, ::GetLastError());
    return false;
  }
  file->adopt(reinterpret_cast<intptr_t>(handle));
  return true;
}

}  // namespace quorvel
