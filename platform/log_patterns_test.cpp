#include "log_patterns.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../tests/test_support.h"

namespace quorvel {
namespace {

using quorvel::testing::TempDir;
using quorvel::testing::writeFile;

std::vector<std::string> paths(const std::vector<NamedLog>& logs) {
  std::vector<std::string> result;
  for (const NamedLog& log : logs)
    result.push_back(log.path + (log.error.empty() ? "" : " / " + log.error));
  return result;
}

#ifdef _WIN32
// Windows hands wildcards over as typed: each is the files it matches, sorted by name without
// regard to case; folders are no logs; a pattern that matches none is named; any other
// argument is taken as it is.
TEST(LogPatterns, WildcardsAreExpandedAsWindowsToolsDo) {
  TempDir dir;
  for (const char* name : {"b.csv", "A.csv", "c.CSV", "x.txt", "y.txt"})
    writeFile(dir.file(name), "log");
  std::filesystem::create_directory(dir.file("folder.csv"));
  const std::string in = dir.path() + "\\";
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> expected;
  } cases[] = {
      {{in + "*.csv"}, {in + "A.csv", in + "b.csv", in + "c.CSV"}},
      {{in + "?.txt", in + "b.csv"}, {in + "x.txt", in + "y.txt", in + "b.csv"}},
      {{dir.path() + "/*.txt"}, {dir.path() + "/x.txt", dir.path() + "/y.txt"}},
      {{in + "*.none", in + "x.txt"}, {in + "*.none / no log matches", in + "x.txt"}},
      {{in + "absent.csv"}, {in + "absent.csv"}},  // no pattern: as it is, found missing later
      {{in + "no such folder\\*.csv"}, {in + "no such folder\\*.csv / no log matches"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    EXPECT_EQ(paths(expandLogPatterns(c.arguments)), c.expected);
  }
}
#else
// The shell has expanded the patterns: what it left (quoted, or matching nothing) is a name.
TEST(LogPatterns, ArgumentsAreTakenAsTheyAre) {
  EXPECT_EQ(paths(expandLogPatterns({"*.csv", "a?.csv", "b.csv"})),
            (std::vector<std::string>{"*.csv", "a?.csv", "b.csv"}));
}
#endif

}  // namespace
}  // namespace quorvel
