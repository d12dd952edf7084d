// quorvel-convert: the window's "Convert" for batches and scripts.
#include <cstdio>
#include <set>
#include <string_view>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>
#include <vector>

#include "channel_settings.h"
#include "conversion.h"
#include "log_patterns.h"
#include "convert_options.h"
#include "folders.h"
#include "interrupts.h"
#include "program_environment.h"
#include "settings_hold.h"
#include "standard_output.h"
#include "out_of_memory.h"
#include "numbers.h"
#include "paths.h"
#include "run_files.h"
#include "settings_location.h"
#include "version.h"

using namespace quorvel;

namespace {

constexpr char kProgram[] = "quorvel-convert";

// Writes text to stderr in its printable form (printablePath), allocating nothing: stderr is
// unbuffered, and a report must get out even when memory has run out.
void printPrintable(std::string_view text) {
  forEachPrintablePiece(text, [](std::string_view piece) { writeStandardError(piece); });
}

// "quorvel-convert: WORDS" on one line. Allocates nothing.
void say(std::string_view words) {
  writeStandardError(kProgram);
  writeStandardError(": ");
  printPrintable(words);
  writeStandardError("\n");
}

// "quorvel-convert: PATH: REASON" on one line. Allocates nothing.
void report(std::string_view path, std::string_view reason) {
  writeStandardError(kProgram);
  writeStandardError(": ");
  printPrintable(path);
  writeStandardError(": ");
  printPrintable(reason);
  writeStandardError("\n");
}

// The folders of path (its own first) that do not exist yet, deepest first: those a run that
// makes path makes.
std::vector<std::string> missingFolders(std::string path) {
  std::vector<std::string> missing;
  for (;;) {
    while (path.size() > 1 && isFolderSeparator(path.back())) path.pop_back();
    if (path.empty() || pathExists(path)) break;
    missing.push_back(path);
    path = directoryPart(path);
  }
  return missing;
}

// A one-line progress bar on stderr, redrawn only when the shown percentage changes. The
// expected number of rows may be an estimate: the bar stops short of 100% until finished.
class TerminalProgress {
 public:
  // The name is shown as printable text: a file name must not drive the terminal.
  explicit TerminalProgress(std::string_view name) : name_(printablePath(name)) {}

  void update(int32_t rowsWritten, size_t rowsExpected) {
    int percent = rowsExpected == 0 ? 100 : static_cast<int>(100.0 * rowsWritten / rowsExpected);
    draw(percent > 99 ? 99 : percent);
  }
  bool shown() const { return shown_ >= 0; }
  // Ends the line: at 100% with what was written ("run 7.dif: 3,000 rows") when the export
  // is in place, as it stands otherwise.
  void finish(bool complete, std::string_view written = {}) {
    if (complete) {
      draw(100);
      writeStandardError(" ");
      printPrintable(written);
    }
    writeStandardError("\n");
  }

 private:
  // Allocates nothing: it runs between the rows of an export.
  void draw(int percent) {
    if (percent == shown_) return;
    shown_ = percent;
    constexpr int kWidth = 30;
    const int filled = percent * kWidth / 100;
    // " [", the bar, "] ", the percentage right-aligned in three places (0 to 100), "%".
    char bar[kWidth + 8];
    size_t at = 0;
    bar[at++] = ' ';
    bar[at++] = '[';
    for (int i = 0; i < kWidth; ++i) bar[at++] = i < filled ? '#' : ' ';
    bar[at++] = ']';
    bar[at++] = ' ';
    bar[at++] = percent >= 100 ? '1' : ' ';
    bar[at++] = percent >= 10 ? static_cast<char>('0' + percent / 10 % 10) : ' ';
    bar[at++] = static_cast<char>('0' + percent % 10);
    bar[at++] = '%';
    writeStandardError("\r");
    writeStandardError(name_);
    writeStandardError(std::string_view(bar, at));
    std::fflush(stderr);
  }

  std::string name_;
  int shown_ = -1;
};

// Converts one log; reports and returns false when it fails. *committed is set as soon as its
// export is in place.
bool convertOne(const std::string& logPath, const ConvertOptions& options, bool useSettings,
                SettingsFile& settings, bool showProgress, RunFiles& runFiles, bool* committed) {
  ConversionRequest request;
  applyChannelDefaults(request.channelTable);
  request.logPath = logPath;
  request.exportPath = exportPathIn(options.outputDir, logPath);  // checked before the log is read
  // Once the header is read: the settings for its channels, and where the export goes.
  request.prepare = [&](const LogData& header, ChannelTable* table, std::string* exportPath,
                        std::string* reason) {
    if (useSettings) applyChannelSettings(settings, *table, header.fieldCount);
    *reason = runFiles.refusal(*exportPath);
    return reason->empty();
  };
  TerminalProgress bar(filePart(logPath));
  if (showProgress)
    request.progress = [&bar](int32_t rows, size_t expected) { bar.update(rows, expected); };
  const ConversionResult result = convertLogFile(request);
  const ConversionFailure failure = result.failure;
  const std::string& err = result.error;
  *committed = failure == ConversionFailure::kNone;
  // Even a log of no rows, whose bar never moved, says what was written.
  if (showProgress && *committed)
    bar.finish(true, filePart(result.exportPath) + ": " + rowsInWords(result.rows));
  else if (showProgress && bar.shown())
    bar.finish(false);
  switch (failure) {
    case ConversionFailure::kNone:
      runFiles.wrote(result.exportPath);
      return true;
    case ConversionFailure::kLog:
    case ConversionFailure::kPrepare:
    case ConversionFailure::kStopped:  // never asked for here
      report(logPath, err);
      return false;
    case ConversionFailure::kExport:
      // "cannot create the export: the file is read-only"; a refusal is said of the export.
      if (result.exportAction == ExportAction::kRefuse)
        report(result.exportPath, "the export " + err);
      else
        report(result.exportPath, std::string("cannot ") + exportActionVerb(result.exportAction) +
                                      " the export: " + err);
      return false;
  }
  return false;
}

// The whole run for the program's arguments; returns the exit status. May throw (running out
// of memory outside a conversion): main reports it.
int convertAll(int argc, char** argv) {
  ConvertOptions options;
  std::string err;
  if (!parseConvertOptions(commandLineArguments(argc, argv), &options, &err)) {
    say(err);
    writeStandardError("Try 'quorvel-convert --help'.\n");
    return 2;
  }
  if (options.help) return printToStandardOutput(kConvertUsage) ? 0 : 1;
  if (options.version)
    return printToStandardOutput(std::string(kProgram) + " " + QUORVEL_VERSION + "\n") ? 0 : 1;

  // The settings file is read once and only read: the window may hold it meanwhile.
  SettingsFile settings;
  bool useSettings = false;
  if (!options.noSettings) {
    bool explicitFile = !options.settingsPath.empty();
    std::string path = options.settingsPath;
    if (!explicitFile) {
      // The file the window uses when both programs are installed side by side.
      std::string note;
      path = settingsPathForThisProgram("quorvel", &note);
      if (!note.empty()) say(note);
    }
    if (!path.empty()) {
      settings.open(path, /*forWriting=*/false);
      switch (settings.hold()) {
        case SettingsHold::kReadOnly:
        case SettingsHold::kReadWrite:
          useSettings = true;
          break;
        case SettingsHold::kAbsent:
          if (explicitFile) report(path, "not found; using the built-in defaults");
          break;
        case SettingsHold::kUnreadable:
          report(path, settings.openError());
          if (explicitFile) return 2;
          say("using the built-in defaults");
          break;
      }
    }
  }

  // The folders -o makes: those still empty at the end (every log failed) go again.
  std::vector<std::string> madeFolders;
  if (!options.outputDir.empty()) madeFolders = missingFolders(options.outputDir);
  struct RemoveEmpty {
    const std::vector<std::string>& folders;
    ~RemoveEmpty() {
      for (const std::string& folder : folders) removeEmptyFolder(folder);
    }
  } removeEmpty{madeFolders};
  if (!options.outputDir.empty() && !createDirectories(options.outputDir, &err)) {
    report(options.outputDir, "cannot create the folder: " + err);
    return 1;
  }

  const bool showProgress = !options.quiet && standardErrorIsTerminal();
  // Windows hands wildcards over as typed: they are expanded here, as its own tools do.
  std::vector<std::string> logs;
  bool allConverted = true;
  for (NamedLog& named : expandLogPatterns(options.logs)) {
    if (named.error.empty()) {
      logs.push_back(std::move(named.path));
    } else {
      report(named.path, named.error);
      allConverted = false;
    }
  }
  RunFiles runFiles(logs);
  for (const std::string& logPath : logs) {
    // Running out of memory fails this log only; an export already in place is never
    // reported as a failure.
    bool committed = false;
    try {
      if (!convertOne(logPath, options, useSettings, settings, showProgress, runFiles, &committed))
        allConverted = false;
    } catch (const std::exception&) {
      if (!committed) {
        report(logPath, kNotEnoughMemory);
        allConverted = false;
      }
    }
  }
  return allConverted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Ctrl-C or a kill in the middle of an export leaves no temporary file behind.
  removeTemporariesOnInterrupt();
#if defined(__GLIBC__)
  // The threads that read, count and format a log allocate little, and only at the start:
  // one shared heap keeps the memory the converter takes close to what it uses, instead of
  // reserving 64 MiB more for each thread.
  mallopt(M_ARENA_MAX, 1);
#endif
  // No exception ends the program: a failure outside any one log (its arguments, say) is a
  // message and status 1.
  try {
    return convertAll(argc, argv);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  } catch (...) {
    say("an unexpected error");
    return 1;
  }
  say(kNotEnoughMemory);
  return 1;
}
