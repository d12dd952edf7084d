// The command line of the window program (quorvel): the logs to open, or a question about
// the program itself. Read before any window or display is touched, so that --help and
// --version answer wherever the program runs.
#pragma once

#include <string>
#include <vector>

namespace quorvel {

struct WindowOptions {
  bool help = false;
  bool version = false;
  std::vector<std::string> logs;  // in order; the first is shown, the others follow on Convert
};

// The usage text that --help prints.
extern const char kWindowUsage[];

// Reads the arguments (without the program name): -h/--help, --version, and logs; "--" ends
// the options, so that a log whose name starts with "-" can be named. Returns false with
// *err ("unknown option -x") on a usage error.
bool parseWindowOptions(const std::vector<std::string>& args, WindowOptions* options,
                        std::string* err);

}  // namespace quorvel
