/*
 * Turns the arguments into a ConvertOptions in one pass from left to right, and holds the usage
 * text. An argument is tried as a log first, then as an option with a value, then as a plain flag,
 * and the first one that fits none of these ends the pass with a message. Rules that involve
 * several options wait until the pass is over, so the order of options does not matter to them.
 */
#include "convert_options.h"

namespace quorvel {

const char kConvertUsage[] =
    "Usage: quorvel-convert [OPTIONS] LOG...\n"
    "Converts ZT-2 CSV logs into DIF files in the LMTR layout, exactly as the Quorvel window's\n"
    "\"Convert\" does with the same channel settings. Each export goes beside its log, under the\n"
    "log's base name with \".dif\".\n"
    "\n"
    "  --settings FILE       channel settings file to read (never written). Default: the file\n"
    "                        the window uses: quorvel.ini beside this program, or, where that\n"
    "                        folder may not be written, ~/.config/quorvel/quorvel.ini\n"
    "                        ($XDG_CONFIG_HOME/quorvel/quorvel.ini). A missing file means the\n"
    "                        built-in defaults.\n"
    "  --no-settings         ignore any settings file: built-in defaults and the header's names\n"
    "  -o, --output-dir DIR  write each export into DIR (base name + \".dif\") instead of beside\n"
    "                        its log; DIR is created when missing, and removed again\n"
    "                        when no export went into it\n"
    "  -q, --quiet           no progress output\n"
    "  -h, --help            show this help\n"
    "      --version         show the version\n"
    "\n"
    "Exit status: 0 when every log was converted, 1 when any failed (each failure is reported\n"
    "as \"quorvel-convert: PATH: REASON\") or this help could not be written, 2 for a usage\n"
    "error or a --settings file that cannot be read.\n";

// Adds to *options without clearing it, so it should come in fresh; after a usage error it may be
// partly filled. A repeated --settings or -o keeps the last value.
bool parseConvertOptions(const std::vector<std::string>& args, ConvertOptions* options,
                         std::string* err) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The empty test comes before arg[0] is looked at. A lone "-" is a log too.
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      options->logs.push_back(arg);
      continue;
    }
    // An option that takes a value: "--name VALUE", "--name=VALUE" or "-o VALUE".
    auto takeValue = [&](const std::string& longName, const char* shortName,
                         std::string* value) -> int {
      // Returns 1 when arg was this option, 0 when it was not, -1 with *err set. The next argument
      // is taken whatever it looks like: "-o -q" names a folder "-q".
      if (arg == longName || (shortName && arg == shortName)) {
        if (i + 1 >= args.size()) {
          *err = "option " + arg + " needs a value";
          return -1;
        }
        *value = args[++i];
      } else if (arg.rfind(longName + "=", 0) == 0) {
        *value = arg.substr(longName.size() + 1);
      } else {
        return 0;
      }
      // An empty value would silently mean the default: say so instead.
      if (value->empty()) {
        *err = "option " + longName + " needs a non-empty value";
        return -1;
      }
      return 1;
    };
    int taken = takeValue("--settings", nullptr, &options->settingsPath);
    // Tried only after a 0, so an error from --settings is not overwritten.
    if (taken == 0) taken = takeValue("--output-dir", "-o", &options->outputDir);
    if (taken < 0) return false;
    if (taken > 0) continue;
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--no-settings") {
      options->noSettings = true;
    } else if (arg == "-q" || arg == "--quiet") {
      options->quiet = true;
    } else if (arg == "-h" || arg == "--help") {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else {
      *err = "unknown option " + arg;
      // Short options are not split: "-qh" and "-oout" both end here.
      return false;
    }
  }
  // Comes before the checks below so that --help needs no log. An unknown option beside it has
  // already failed in the loop.
  if (options->help || options->version) return true;
  // A non-empty path is proof that --settings was given, since takeValue refuses empty values.
  if (options->noSettings && !options->settingsPath.empty()) {
    *err = "--settings and --no-settings exclude each other";
    return false;
  }
  if (options->logs.empty()) {
    *err = "no log given";
    return false;
  }
  return true;
}

}  // namespace quorvel
