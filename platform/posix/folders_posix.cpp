// Folders (folders.h), on POSIX.
#include "folders.h"

#include <cstdlib>

#include "path_walk.h"
#include "posix_files.h"

namespace quorvel {

// Follows links, so a link whose target is gone counts as absent, as does any path stat() cannot
// reach.
bool pathExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

bool isFolder(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isSpecialFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode);
}

bool createDirectories(const std::string& path, std::string* err) {
  // Each missing folder is made in the one held before it, never through a link.
  Descriptor folder;
  return walkToFolder(path, MissingFolders::kCreate, &folder, err);
}

// rmdir() refuses a folder that still has entries, so false can mean "not empty" as well as
// "missing".
bool removeEmptyFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

bool isFolderWritable(const std::string& folder) {
  // Adding a name to a folder takes search permission as well as write.
  return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

std::string userConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative value is passed over: "conf" with HOME "/home/u" gives "/home/u/.config".
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::string(home) + "/.config";
  return {};
}

}  // namespace quorvel
