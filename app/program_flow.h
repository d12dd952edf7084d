// The program, start to end: choose a log, read its header, load the channel settings, show
// the settings window until it closes, save the channel settings; again for logs dropped
// onto the window. Free of any toolkit: it asks
// the user through a UserInterface.
#pragma once

#include <string>

#include "program_state.h"

namespace quorvel {

class UserInterface;

// Runs the whole program once on state (freshly created, or with batchLogs (or logPath) set to
// the logs named on the command line, which skips the file dialog; the first is shown).
// settingsPath is the settings file beside the program. Cancelling the file dialog ends at
// once; a save that fails is reported on stderr and over the window. Logs dropped onto the
// window (state.droppedLogs when it closes) are then opened in a new window as if the program
// had been started with them, with the choices just saved; a dropped log that cannot be read
// is reported and the logs shown before are opened again. Returns false when the
// log could not be read (reported through ui first), the window could not be opened (reported
// on stderr; the settings are then not saved), or a Convert did not write every export it was
// asked for (a log or an export failed, or a close stopped it): the program's exit status
// says so to a script. A window closed without Convert, or after a Convert that wrote every
// export, returns true.
bool runProgram(ProgramState& state, UserInterface& ui, const std::string& settingsPath);

}  // namespace quorvel
