// The logs a command line names. On Windows the program, not the shell, expands wildcards, as
// Windows tools do: "logs\*.csv" arrives as it was typed. Twins: log_patterns_posix.cpp (the
// shell has expanded them already), log_patterns_windows.cpp.
#pragma once

#include <string>
#include <vector>

namespace quorvel {

// One log a command line names, or a pattern that named none.
struct NamedLog {
  std::string path;   // the log's path; the pattern itself when error is set
  std::string error;  // empty, or why the pattern gave no log ("no log matches")
};

// Each argument in order. On Windows an argument whose last part holds "*" or "?" becomes the
// files (not folders) that part matches in its folder, in the folder's part of the argument
// and sorted by name without regard to case; one that matches none is kept with "no log
// matches". Any other argument, and every argument on POSIX, is taken as it is.
std::vector<NamedLog> expandLogPatterns(const std::vector<std::string>& arguments);

}  // namespace quorvel
