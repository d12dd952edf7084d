// Paths walked from a held folder (path_walk.h).
#include "path_walk.h"

#include <linux/magic.h>
#include <sys/statfs.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "file_layer_seams.h"

namespace quorvel {

namespace {

// How many links one walk follows at most, as the kernel's own limit.
constexpr int kMostLinks = 40;
// How many times a walk makes a missing folder that then vanishes before it is entered.
constexpr int kMostCreations = 64;

// Splits path at '/' into its components, empty ones and "." left out, the first component
// last (so that the next one to walk is at the back).
void pushComponents(const std::string& path, std::vector<std::string>* pending) {
  size_t end = path.size();
  for (;;) {
    const size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (end > start) {
      std::string part = path.substr(start, end - start);
      if (part != ".") pending->push_back(std::move(part));
    }
    if (slash == std::string::npos || slash == 0) break;
    end = slash;
  }
}

int openRoot(bool absolute) {
  return ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The target of the link open as link (O_PATH | O_NOFOLLOW) in folder, if the rules let it be
// followed. Returns false with *err.
bool followableTarget(int folder, int link, std::string* target, std::string* err) {
  struct stat folderInfo, linkInfo;
  if (::fstat(folder, &folderInfo) != 0 || ::fstat(link, &linkInfo) != 0) {
    setError(err, errno);
    return false;
  }
  if (const char* refusal = linkRefusal(folderInfo, linkInfo)) {
    if (err) *err = refusal;
    return false;
  }
  char buffer[PATH_MAX];
  const ssize_t length = ::readlinkat(link, "", buffer, sizeof buffer);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) {
    setError(err, length < 0 ? errno : ENAMETOOLONG);
    return false;
  }
  target->assign(buffer, static_cast<size_t>(length));
  // A descriptor's entry in /proc names a pipe, a socket or the like ("pipe:[1234]", as a
  // shell's <(...) gives): nothing to walk, and no file.
  struct statfs where;
  if (target->front() != '/' && ::fstatfs(folder, &where) == 0 &&
      where.f_type == PROC_SUPER_MAGIC &&
      (target->find(":[") != std::string::npos || target->rfind("anon_inode:", 0) == 0)) {
    setError(err, kNotRegularFile);
    return false;
  }
  return true;
}

// The walk itself: toFolder, every component is a folder; otherwise the last one is the name.
bool walk(const std::string& path, bool toFolder, MissingFolders missing, WalkedPath* walked,
          std::string* err, int* errorCode) {
  auto failed = [&](int error) {
    setError(err, error);
    if (errorCode) *errorCode = error;
    return false;
  };
  if (errorCode) *errorCode = 0;
  if (path.empty()) return failed(ENOENT);
  Descriptor current(openRoot(path.front() == '/'));
  if (!current) return failed(errno);
  std::vector<std::string> pending;
  pushComponents(path, &pending);
  int links = 0, creations = 0;
  while (!pending.empty()) {
    const std::string part = std::move(pending.back());
    pending.pop_back();
    const bool last = pending.empty() && !toFolder;
    if (part == "..") {
      // The parent of the held folder, as the kernel knows it: no name to swap.
      Descriptor parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!parent) return failed(errno);
      current = std::move(parent);
      continue;
    }
    Descriptor entry(::openat(current.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry) {
      const int error = errno;
      if (error == ENOENT && last) {
        walked->folder = std::move(current);
        walked->name = part;
        return true;
      }
      if (error == ENOENT && missing == MissingFolders::kCreate && ++creations <= kMostCreations) {
        if (::mkdirat(current.get(), part.c_str(), 0777) != 0 && errno != EEXIST)
          return failed(errno);
        pending.push_back(part);  // walked into as any folder: a link put there is judged
        continue;
      }
      return failed(error);
    }
    struct stat info;
    if (::fstat(entry.get(), &info) != 0) return failed(errno);
    if (S_ISLNK(info.st_mode)) {
      std::string target;
      if (++links > kMostLinks) return failed(ELOOP);
      if (!followableTarget(current.get(), entry.get(), &target, err)) return false;
      if (target.front() == '/') {
        current.reset(openRoot(true));
        if (!current) return failed(errno);
      }
      pushComponents(target, &pending);
      continue;
    }
    if (last) {
      walked->folder = std::move(current);
      walked->name = part;
      return true;
    }
    if (!S_ISDIR(info.st_mode)) return failed(ENOTDIR);
    current = std::move(entry);
  }
  // Nothing left to walk: the path names the folder held.
  walked->folder = std::move(current);
  walked->name = ".";
  return true;
}

}  // namespace

bool walkPath(const std::string& path, MissingFolders missing, WalkedPath* walked, std::string* err,
              int* error) {
  if (!walk(path, /*toFolder=*/false, missing, walked, err, error)) return false;
  if (fileLayerSeams().afterWalk) fileLayerSeams().afterWalk(path);
  return true;
}

bool walkToFolder(const std::string& path, MissingFolders missing, Descriptor* folder,
                  std::string* err, int* error) {
  WalkedPath walked;
  if (!walk(path, /*toFolder=*/true, missing, &walked, err, error)) return false;
  if (fileLayerSeams().afterWalk) fileLayerSeams().afterWalk(path);
  *folder = std::move(walked.folder);
  return true;
}

int openHeldFolder(int folder) { return ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

}  // namespace quorvel
