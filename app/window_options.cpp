/*
 * Sorts the window program's arguments into logs and flags in a single pass, and holds the help
 * text. The parser only records what was asked; printing or opening anything is left to its
 * caller.
 */
#include "window_options.h"

namespace quorvel {

const char kWindowUsage[] =
    "Usage: quorvel [LOG...]\n"
    "Opens the settings window for a ZT-2 CSV log: the one named, or the one chosen in a file\n"
    "dialog. With several logs, the window shows the first, and \"Convert\" applies its choices\n"
    "to each. quorvel-convert converts logs without the window. In the window, Alt+C presses\n"
    "\"Convert\" and Alt+R \"Reset\".\n"
    "\n"
    "  -h, --help     show this help\n"
    "      --version  show the version\n"
    "      --         what follows are logs, even where a name starts with \"-\"\n"
    "\n"
    "Exit status: 0 when the window was closed without \"Convert\" or after a \"Convert\"\n"
    "that wrote every export; 1 when a log or an export failed, a close stopped \"Convert\",\n"
    "a log could not be read, there is no display to show the window on, or this help could\n"
    "not be written; 2 for a usage error.\n";

bool parseWindowOptions(const std::vector<std::string>& args, WindowOptions* options,
                        std::string* err) {
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    // The empty test must come before arg[0] is looked at. A lone "-" counts as a log, and so does
    // everything after "--", even a second "--".
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      options->logs.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else {
      *err = "unknown option " + arg;
      // Stops at the first unknown option, but what came before stays stored: {"a.csv", "-x"}
      // fails with a.csv already in logs.
      return false;
    }
  }
  return true;
}

}  // namespace quorvel
