// Folders (folders.h), on POSIX.
#include "folders.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "error_text.h"
#include "path_resolution.h"
#include "posix_files.h"

namespace quorvel {

bool pathExists(const std::string& path) {
  struct stat info;
  // Links are followed, so a dangling link counts as missing, as does a path that stat may not
  // reach.
  return ::stat(path.c_str(), &info) == 0;
}

bool isFolder(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool createDirectories(const std::string& path, std::string* err) {
  std::string resolved;
  if (!resolvePath(path, &resolved, err)) return false;
  std::error_code error;
  std::filesystem::create_directories(resolved, error);
  if (error) {
    if (err) *err = describeErrorCode(error);
    return false;
  }
  // The error code alone is not relied on: what now stands at the path must be a folder.
  struct stat info;
  if (::stat(resolved.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    setError(err, ENOTDIR);
    return false;
  }
  return true;
}

bool isFolderWritable(const std::string& folder) {
  // Creating an entry needs both write and search permission; an empty name means the current
  // folder.
  return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

std::string userConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative value is ignored and HOME is used instead; with neither usable the result is empty.
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::string(home) + "/.config";
  return {};
}

}  // namespace quorvel
