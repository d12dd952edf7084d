// quorvel.exe: the settings window program on Windows. Takes the logs to open instead of asking
// for one (logs dropped on the program, "Open with"), or --help or --version, answered in a
// message box: a window program has no console to print to.
#include <objbase.h>
#include <windows.h>

#include <new>

#include "program_environment.h"
#include "program_flow.h"
#include "settings_location.h"
#include "version.h"
#include "win32_user_interface.h"
#include "window_options.h"

namespace {

// The program from start to end; returns the exit status. May throw: main reports it.
int runWindowProgram(int argc, char** argv) {
  // COM on this thread: the accessible names of the controls, and the common dialogs.
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  quorvel::WindowOptions options;
  std::string err;
  quorvel::Win32UserInterface ui;
  if (!quorvel::parseWindowOptions(quorvel::commandLineArguments(argc, argv), &options, &err)) {
    ui.showError(err + "\n\n" + quorvel::kWindowUsage);
    return 2;
  }
  if (options.help) {
    ui.showColumns(quorvel::kWindowUsage);  // its options and their meanings line up
    return 0;
  }
  if (options.version) {
    ui.showInformation(std::string("quorvel ") + QUORVEL_VERSION);
    return 0;
  }
  quorvel::ProgramState state;
  // Logs named as arguments (several dropped together, "Open with"): the first is shown.
  state.batchLogs = options.logs;
  // A window program has no console: the note is a message.
  std::string note;
  const std::string settingsPath = quorvel::settingsPathForThisProgram("", &note);
  if (!note.empty()) ui.showError("Quorvel " + note + ".");
  return quorvel::runProgram(state, ui, settingsPath) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // No exception ends the program with an abort: a message and status 1 instead (fixed
  // texts: nothing is allocated to show them).
  const wchar_t* what = L"Quorvel has run out of memory and must close.";
  try {
    return runWindowProgram(argc, argv);
  } catch (const std::bad_alloc&) {
  } catch (...) {
    what = L"Quorvel has met an unexpected error and must close.";
  }
  ::MessageBoxW(nullptr, what, L"Quorvel", MB_OK | MB_ICONERROR);
  return 1;
}
