// The running program's surroundings (program_environment.h), on POSIX.
#include "program_environment.h"

#include <cerrno>
#include <climits>
#include <cstdio>

#include <sys/resource.h>

#include "posix_files.h"

namespace quorvel {

bool programPath(std::string* path, std::string* err) {
  char buffer[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length < 0) {
    setError(err, errno);
    return false;
  }
  // readlink adds no terminating zero, so the length it returned bounds the string.
  path->assign(buffer, static_cast<size_t>(length));
  return true;
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  // Needs argc of at least 1: with argc 3, argv[1] and argv[2] are copied.
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::string currentFolder() {
  char buffer[PATH_MAX];
  // getcwd returns null on failure, which must not reach the string constructor.
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool addressSpaceIsLimited() {
  struct rlimit limit = {};
  return ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool writeStandardError(std::string_view text) {
  // Written by length, since a string_view need not end in a zero.
  return std::fwrite(text.data(), 1, text.size(), stderr) == text.size();
}

}  // namespace quorvel
