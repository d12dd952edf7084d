// quorvel.exe: the settings window program on Windows. Takes one optional argument, a log to
// open instead of asking for one (a log dropped on the program, or "Open with").
#include <objbase.h>
#include <windows.h>

#include <new>

#include "program_environment.h"
#include "program_flow.h"
#include "settings_location.h"
#include "win32_user_interface.h"

namespace {

// The program from start to end; returns the exit status. May throw: main reports it.
int runWindowProgram(int argc, char** argv) {
  // COM on this thread: the accessible names of the controls, and the common dialogs.
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::vector<std::string> arguments = quorvel::commandLineArguments(argc, argv);
  std::string self, err;
  quorvel::ProgramState state;
  // Logs named as arguments (several dropped together, "Open with"): the first is shown.
  state.batchLogs = arguments;
  quorvel::Win32UserInterface ui;
  const bool found = quorvel::programPath(&self, &err);
  const std::string settingsPath = quorvel::settingsPathOnThisMachine(found ? self : "");
  if (!found)
    ui.showError("Quorvel cannot find its own program file (" + err + "); the channel settings are "
                 "kept in " + settingsPath + ".");
  quorvel::runProgram(state, ui, settingsPath);
  return 0;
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
