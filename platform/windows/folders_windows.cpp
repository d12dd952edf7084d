// Folders (folders.h), on Windows.
#include "folders.h"

#include <filesystem>

#include "atomic_output_file.h"
#include "error_text.h"
#include "windows_files.h"

namespace quorvel {

bool pathExists(const std::string& path) {
  return ::GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isFolder(const std::string& path) { return isFolder(widen(path)); }

bool isSpecialFile(const std::string&) { return false; }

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

bool removeEmptyFolder(const std::string& path) {
  return ::RemoveDirectoryW(widen(path).c_str()) != 0;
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

}  // namespace quorvel
