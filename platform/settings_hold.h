// How the settings file is held from its load to its rewrite, so that two copies of the
// program never save over each other. Twins: settings_hold_posix.cpp (an advisory lock on the
// file, or on its folder while the file does not exist), settings_hold_windows.cpp (a share
// mode on the file, or a mutex named after its full path while it does not exist: one per
// path and session, released when the program ends, however it ends).
#pragma once

#include <string>

#include "input_file.h"

namespace quorvel {

// How the settings file was found when it was opened.
enum class SettingsHold {
  kReadWrite,   // held for the rewrite: no other copy of the program may rewrite it meanwhile
  kReadOnly,    // read; another copy holds it, or it may not be written: never rewritten
  kAbsent,      // does not exist: created at the rewrite
  kUnreadable,  // exists but cannot be read (a folder, no permission, a planted link): never
                // replaced
};

// Opens the settings file. With forWriting, tries to hold it for a later rewrite; without, or
// when that is refused, opens it for reading only. *err says why it is not kReadWrite.
// A FIFO or device at path is kUnreadable ("not a regular file"), never waited on. A file
// without any write permission bit counts as read-only also for a user who could write it.
// While the file does not exist yet, its place is held instead (see above), so that a second
// copy of the program started meanwhile finds it held (kReadOnly, with file not open) and
// never saves over the first copy's choices. The path is walked as posix/path_walk.h says (POSIX).
SettingsHold openSettingsFile(const std::string& path, bool forWriting, InputFile* file,
                              std::string* err);

}  // namespace quorvel
