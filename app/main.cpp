// quorvel: the settings window program. Takes the logs to open instead of asking for one (logs
// dropped on the program, or opened with it from a file manager), or --help or --version.
#include <QApplication>
#include <QIcon>

#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <new>

#include "display_reachable.h"
#include "interrupts.h"
#include "program_environment.h"
#include "paths.h"
#include "program_flow.h"
#include "qt_early_start.h"
#include "qt_user_interface.h"
#include "settings_location.h"
#include "standard_output.h"
#include "version.h"
#include "window_options.h"

namespace {

constexpr char kNoDisplay[] =
    "quorvel: there is no display to show the window on; quorvel-convert converts logs "
    "without one\n";

// The program from start to end; returns the exit status. May throw: main reports it.
int runWindowProgram(int argc, char** argv) {
  // The command line first: --help and --version answer wherever the program runs.
  quorvel::WindowOptions options;
  std::string err;
  if (!quorvel::parseWindowOptions(quorvel::commandLineArguments(argc, argv), &options, &err)) {
    std::fprintf(stderr, "quorvel: %s\nTry 'quorvel --help'.\n", err.c_str());
    return 2;
  }
  if (options.help) return quorvel::printToStandardOutput(quorvel::kWindowUsage) ? 0 : 1;
  if (options.version)
    return quorvel::printToStandardOutput(std::string("quorvel ") + QUORVEL_VERSION + "\n") ? 0 : 1;
  if (!quorvel::displayReachable()) {
    std::fputs(kNoDisplay, stderr);
    return 1;
  }
  // Qt sees no argument: the command line is ours, read above (Qt's settings come from its
  // environment variables).
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  // Before a log is read or anything painted: a thread of Qt's that cannot start later (a
  // memory limit) would freeze the window for good, and fontconfig would crash.
  if (!quorvel::startQtEarly()) {
    std::fputs("quorvel: not enough memory\n", stderr);
    return 1;
  }
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/quorvel.png")));
  // A per-user settings folder that does not exist yet is made when the settings are saved.
  std::string note;
  const std::string settingsPath = quorvel::settingsPathForThisProgram("", &note);
  if (!note.empty()) std::fprintf(stderr, "quorvel: %s\n", note.c_str());
  quorvel::ProgramState state;
  // Logs named as arguments (several chosen together in a file manager): the first is shown.
  state.batchLogs = options.logs;
  quorvel::QtUserInterface ui;
  quorvel::removeTemporariesOnInterrupt();
  return quorvel::runProgram(state, ui, settingsPath) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // One heap for every thread: glibc would otherwise reserve 64 MiB of address space for each
  // thread that allocates (Qt's, the converter's), which under an address-space limit (ulimit
  // -v) leaves too little for the log and the window, at random.
  mallopt(M_ARENA_MAX, 1);
#endif
  // No exception ends the program with an abort: a message and status 1 instead.
  try {
    return runWindowProgram(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("quorvel: not enough memory\n", stderr);
  } catch (...) {
    std::fputs("quorvel: an unexpected error\n", stderr);
  }
  return 1;
}
