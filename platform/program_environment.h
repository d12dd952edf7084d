// The running program's surroundings: its own file, its arguments, its terminal, its limits. Twins:
// program_environment_posix.cpp, program_environment_windows.cpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The full path of the running program's own executable. Returns false with *err on failure.
bool programPath(std::string* path, std::string* err);

// The program's arguments (without its name) as UTF-8, whatever the platform's encoding.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// The program's current folder, as a full path (UTF-8); empty when it cannot be had (removed
// meanwhile).
std::string currentFolder();

// Whether the program's address space is capped (POSIX: RLIMIT_AS, as ulimit -v sets it; never
// on Windows). Under a cap, each thread's stack (8 MiB on Linux, kept by the C library once the
// thread has ended) takes room the data may need.
bool addressSpaceIsLimited();

// Whether the standard error stream is a terminal (for progress output).
bool standardErrorIsTerminal();

// Writes text (UTF-8) to the standard error stream as it stands. Where that stream is a Windows
// console, the text goes to it as UTF-16 (WriteConsoleW), so that names in any language show
// whatever the console's code page; anywhere else (a file, a pipe, a POSIX terminal) its bytes
// are written. Allocates nothing: a report must get out when memory has run out. Returns false
// when it could not all be written.
bool writeStandardError(std::string_view text);

}  // namespace quorvel
