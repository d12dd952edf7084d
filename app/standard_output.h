// The programs' answers to --help and --version, printed so that a failure to print them is
// known: a script that reads them from a full disk or a closed output gets status 1, not 0.
#pragma once

#include <cstdio>
#include <string_view>

namespace quorvel {

// Writes text to standard output and flushes it. Returns false when it could not all be
// written (a full disk, a closed descriptor).
inline bool printToStandardOutput(std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return std::fflush(stdout) == 0 && written && !std::ferror(stdout);
}

}  // namespace quorvel
