// Helpers for tests that work on real files: a fresh temporary folder per test.
#pragma once

#ifdef _WIN32
#include <process.h>
#else
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>
#include <algorithm>
#include <chrono>

namespace quorvel::testing {

// A folder of its own, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
#ifdef _WIN32
    // No mkdtemp here, and random_device may repeat across processes: take a name made of the
    // process, the clock and a count, and only a folder that this call itself created.
    static unsigned count = 0;
    std::random_device random;
    for (;;) {
      auto folder = std::filesystem::temp_directory_path() /
                    ("quorvel-test-" + std::to_string(::_getpid()) + "-" +
                     std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
                     "-" + std::to_string(count++) + "-" + std::to_string(random()));
      if (std::filesystem::create_directory(folder)) {
        path_ = folder.string();
        break;
      }
    }
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
#endif
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // Names of the entries in the folder, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

// A log's header line of that many fields: "Time", then "C1", "C2", ... ended by lineEnd.
inline std::string logHeader(int fields, const std::string& lineEnd = "\n") {
  std::string text = "\"Time\"";
  for (int i = 1; i < fields; ++i) text += ",\"C" + std::to_string(i) + "\"";
  return text + lineEnd;
}

// text, count times over: the rows of a test log.
inline std::string repeated(const std::string& text, size_t count) {
  std::string result;
  result.reserve(text.size() * count);
  for (size_t i = 0; i < count; ++i) result += text;
  return result;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#ifndef _WIN32
// A user who owns nothing of ours ("nobody"), for files and links that another user planted.
constexpr uid_t kOtherUser = 65534;

// Two folders side by side in a fresh one: `shared`, sticky and writable by all as /tmp is,
// where another user may plant files and links, and `rootOnly`, which only its owner may
// enter.
struct SharedAndPrivateFolders {
  SharedAndPrivateFolders() {
    std::filesystem::create_directory(shared);
    std::filesystem::create_directory(rootOnly);
    ::chmod(shared.c_str(), 01777);
    ::chmod(rootOnly.c_str(), 0700);
  }
  TempDir dir;
  const std::string shared = dir.file("shared");
  const std::string rootOnly = dir.file("private");
};

// A file with content at path, given to owner with mode, as another user would plant it.
// Returns whether it could be given away (root only).
inline bool plantFile(const std::string& path, const std::string& content, uid_t owner,
                      mode_t mode) {
  writeFile(path, content);
  return ::chown(path.c_str(), owner, owner) == 0 && ::chmod(path.c_str(), mode) == 0;
}

// A user other than root who runs the program in a test (no account needed: root may take
// any user id).
constexpr uid_t kTestUser = 4242;

// Runs work in a child process as user (its group too, no other groups). Gives the child's
// exit code: work's result, or -1 when the user could not be taken.
inline int runAsUser(uid_t user, const std::function<int()>& work) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
        ::setresuid(user, user, user) != 0)
      ::_exit(255);
    ::_exit(work());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

// Runs work in a child process whose files may not grow beyond limit bytes, so that writes
// fail for real (EFBIG, as on a full disk). Gives the child's exit code: work's result.
inline int runWithFileSizeLimit(rlim_t limit, const std::function<int()>& work) {
  pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit bound = {limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &bound);
    ::_exit(work());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

}  // namespace quorvel::testing
