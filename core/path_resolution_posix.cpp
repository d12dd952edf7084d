// Paths followed as the kernel's protections would follow them (path_resolution.h), on POSIX.
#include "path_resolution.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "posix_files.h"

namespace quorvel {

namespace {

// Splits path at '/' into its components, empty ones and "." left out.
std::vector<std::string> componentsOf(const std::string& path) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(at, slash - at);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    at = slash + 1;
  }
  return parts;
}

}  // namespace

// Resolves path as the kernel would, one component at a time, into an absolute path without
// links: a link in the folder part or at the end is replaced by what it names (so a replace
// rewrites the file a link names and keeps the link). Whatever does not exist yet is kept as
// written. Returns false with *err where the kernel's protected_symlinks rule would not follow
// a link ("a link that another user put in a shared folder; not followed"), or for a loop of
// links.
bool resolvePath(const std::string& path, std::string* resolved, std::string* err) {
  std::string current;  // absolute, without links, "" standing for "/"
  if (path.empty() || path.front() != '/') {
    char here[PATH_MAX];
    if (!::getcwd(here, sizeof here)) {
      setError(err, errno);
      return false;
    }
    current = here;
    if (current == "/") current.clear();
  }
  std::vector<std::string> pending = componentsOf(path);
  std::reverse(pending.begin(), pending.end());  // the next component last
  bool exists = true;                            // current exists: its components may be links
  for (int links = 0; !pending.empty();) {
    const std::string part = std::move(pending.back());
    pending.pop_back();
    if (part == "..") {
      current.erase(std::min(current.size(), current.rfind('/')));
      continue;
    }
    std::string next = current;
    next.append("/").append(part);
    struct stat info;
    const bool present = exists && ::lstat(next.c_str(), &info) == 0;
    if (!present || !S_ISLNK(info.st_mode)) {
      exists = present;
      current = next;
      continue;
    }
    struct stat folder;
    if (::stat(current.empty() ? "/" : current.c_str(), &folder) != 0) {
      setError(err, errno);
      return false;
    }
    if (!mayFollowLink(folder, info)) {
      if (err) *err = kPlantedLink;
      return false;
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlink(next.c_str(), target, sizeof target - 1);
    if (++links > 40 || length <= 0) {
      setError(err, length <= 0 ? errno : ELOOP);
      return false;
    }
    const std::string named(target, static_cast<size_t>(length));
    if (named.front() == '/') current.clear();
    std::vector<std::string> more = componentsOf(named);
    pending.insert(pending.end(), more.rbegin(), more.rend());
  }
  *resolved = current.empty() ? "/" : current;
  return true;
}

}  // namespace quorvel
