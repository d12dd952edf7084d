// The program, start to end: choose a log, read it, load the channel settings, show the
// settings window until it closes, save the channel settings. Free of any toolkit: it asks
// the user through a UserInterface.
#pragma once

#include <string>

#include "program_state.h"

namespace quorvel {

class UserInterface;

// Runs the whole program once on state (freshly created, or with batchLogs (or logPath) set to
// the logs named on the command line, which skips the file dialog; the first is shown).
// settingsPath is the settings file beside the program. Cancelling the file dialog ends at
// once; a save that fails is reported on stderr. Returns false when the log could not be read
// (reported through ui first) or the window could not be opened (reported on stderr; the
// settings are then not saved): the program's exit status says so.
bool runProgram(ProgramState& state, UserInterface& ui, const std::string& settingsPath);

}  // namespace quorvel
