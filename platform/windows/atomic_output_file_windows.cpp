// Files replaced whole through a temporary (atomic_output_file.h), on Windows: the temporary is
// marked for deletion from the moment it exists, so that a process ended any way at all
// (TerminateProcess included) leaves nothing; the mark is taken back and the file renamed
// through its own handle only at the commit.
#include "atomic_output_file.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "commit_gate.h"
#include "error_text.h"
#include "path_resolution.h"
#include "windows_files.h"

namespace quorvel {

namespace {

std::atomic<unsigned> temporaryCounter{0};

// Marks the open file for deletion when its last handle closes, or takes the mark back.
bool markForDeletion(HANDLE handle, bool deleted) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// Gives the open file the name target (replacing a file there) through its handle, which
// must have DELETE access: the file renamed is the one written, whatever its name meanwhile.
bool renameOpenFile(HANDLE handle, const std::wstring& target) {
  const size_t nameBytes = target.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(rename->FileName, target.c_str(), nameBytes);
  return ::SetFileInformationByHandle(handle, FileRenameInfo, rename,
                                      static_cast<DWORD>(buffer.size())) != 0;
}

// Whether the file at path is open in another program that shares no deleting with it: then
// it cannot be replaced (Windows says only "access denied" of the rename).
bool heldByAnotherProgram(const std::wstring& path) {
  const HANDLE probe =
      ::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    ::CloseHandle(probe);
    return false;
  }
  const DWORD error = ::GetLastError();
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Takes the hidden attribute off the open file: the export must not stay hidden.
bool showOpenFile(HANDLE handle) {
  FILE_BASIC_INFO basic = {};
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != 0;
}

// Removes the temporaries in folder that a killed program left, whatever their destination.
// A live writer has its temporary open without delete sharing, so only stale ones can be
// deleted.
void removeStaleTemporaries(const std::string& folder) {
  WIN32_FIND_DATAW found;
  // Closed on every way out: running out of memory for a name must not leak the search.
  std::unique_ptr<void, BOOL(WINAPI*)(HANDLE)> search(
      ::FindFirstFileW(widen(folder + "\\.quorvel-*").c_str(), &found), ::FindClose);
  if (search.get() == INVALID_HANDLE_VALUE) {
    search.release();
    return;
  }
  do {
    std::string entry = narrow(found.cFileName);
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && isOurTemporary(entry)) {
      std::wstring path = widen(folder + "\\" + entry);
      ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!::DeleteFileW(path.c_str())) ::SetFileAttributesW(path.c_str(), found.dwFileAttributes);
    }
  } while (::FindNextFileW(search.get(), &found));
}

}  // namespace

AtomicOutputFile::~AtomicOutputFile() { abandon(); }

// Windows files carry no POSIX owner or permission bits: access has nothing to bound there (a
// new file takes its folder's access control list, as any file made there would).
bool AtomicOutputFile::create(const std::string& path, std::string* err, const OutputAccess&) {
  abandon();
  if (!resolvePath(path, &target_, err)) return false;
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
    handle = ::CreateFileW(widen(temporary_).c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) error = ::GetLastError();
  }
  if (handle == INVALID_HANDLE_VALUE) {
    setError(err, error);
    temporary_.clear();
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
  // Gone with its last handle, however the process ends, until the commit takes this back.
  if (!markForDeletion(handle, true)) {
    setError(err, ::GetLastError());
    abandon();
    return false;
  }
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
  const std::wstring target = widen(target_);
  const HANDLE handle = handleOf(handle_);
  bool ok = ::FlushFileBuffers(handle) != 0;
  if (!ok) setError(err, ::GetLastError());
  {
    // Held from the mark's taking back to the rename: a program ending by exit() meanwhile
    // waits for a commit under way, and refuses every later one (commit_gate.h).
    const CommitPermit permit;
    ok = ok && permit.granted(err);
    if (ok) {
      // Forgotten by the interrupt handler before the mark is taken back: it must never
      // delete the export.
      unregisterTemporary(interruptSlot_);
      interruptSlot_ = -1;
      if (!showOpenFile(handle) || !markForDeletion(handle, false)) {
        ok = false;
        setError(err, ::GetLastError());
      } else if (!renameOpenFile(handle, target)) {
        ok = false;
        const DWORD error = ::GetLastError();
        markForDeletion(handle, true);  // the temporary still goes with its handle
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                          (error == ERROR_ACCESS_DENIED && heldByAnotherProgram(target));
        if (held && err)
          *err = kHeldOpen;
        else
          setError(err, error);
      }
    }
  }
  if (!ok) {
    abandon();
    return false;
  }
  ::CloseHandle(handle);
  handle_ = -1;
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

}  // namespace quorvel
