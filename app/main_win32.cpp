// quorvel.exe: the settings window program on Windows. Takes one optional argument, a log to
// open instead of asking for one (a log dropped on the program, or "Open with").
#include <objbase.h>

#include "file_system.h"
#include "program_flow.h"
#include "settings_location.h"
#include "win32_user_interface.h"

int main(int argc, char** argv) {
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
