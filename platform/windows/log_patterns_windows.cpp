#include "log_patterns.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shlwapi.h>

#include <algorithm>

#include "windows_text.h"

namespace quorvel {

namespace {

constexpr char kNoLogMatches[] = "no log matches";

// Where the last part of a path begins: after its last separator or drive colon.
size_t lastPartStart(const std::string& path) {
  const size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? 0 : separator + 1;
}

// The files that pattern (a path whose last part holds wildcards) matches, in Explorer's order
// (digits as numbers, without regard to case: "run 2" before "run 10"), each in the pattern's
// folder part.
std::vector<std::string> matches(const std::string& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileExW(widen(pattern).c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return {};
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    return ::StrCmpLogicalW(a.c_str(), b.c_str()) < 0;
  });
  const std::string folder = pattern.substr(0, lastPartStart(pattern));
  std::vector<std::string> paths;
  for (const std::wstring& name : names) paths.push_back(folder + narrow(name));
  return paths;
}

}  // namespace

std::vector<NamedLog> expandLogPatterns(const std::vector<std::string>& arguments) {
  std::vector<NamedLog> logs;
  for (const std::string& argument : arguments) {
    if (argument.find_first_of("*?", lastPartStart(argument)) == std::string::npos) {
      logs.push_back({argument, {}});
      continue;
    }
    const std::vector<std::string> found = matches(argument);
    if (found.empty()) logs.push_back({argument, kNoLogMatches});
    for (const std::string& path : found) logs.push_back({path, {}});
  }
  return logs;
}

}  // namespace quorvel
