// Signals (POSIX) and console events (Windows) that end the program: the temporaries being
// written are removed first, so an interrupted export leaves nothing behind. Twins:
// interrupts_posix.cpp, interrupts_windows.cpp.
#pragma once

#include <functional>

namespace quorvel {

// Runs start with the interrupting signals (below) held back on the calling thread, and lets
// them through again afterwards (POSIX): a thread that start makes inherits them held back for
// good. Windows: runs start.
void runWithInterruptsDeferred(const std::function<void()>& start);

// Makes every signal whose default action ends the program (SIGINT, SIGTERM, SIGHUP, SIGXCPU,
// SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGPOLL) first remove the named
// temporaries being written, then end the program as the signal would (exit status 128 +
// signal); a signal ignored when the program started stays ignored. SIGXFSZ (a limit on file
// size) is ignored, so that such a write fails in words. Unnamed temporaries
// (atomic_output_file.h) need none of this: they go with the process, however it ends.
// Windows: Ctrl-C, Ctrl-Break and a closed console mark them for deletion, and the program
// ends as an interrupted one (STATUS_CONTROL_C_EXIT). A killed program's temporaries are
// removed by the next export or settings save into the same folder.
// Both: an exit() while a helper thread still writes lets a commit under way finish, then
// refuses every later one (commit_gate.h), and removes the named temporaries (POSIX; on
// Windows they go with their handles).
void removeTemporariesOnInterrupt();

#ifdef _WIN32
// What the console's interrupt handler does for event (CTRL_C_EVENT, ...), without the
// program ending: for tests. Returns whether the event counts as handled (never).
bool interruptNowForTests(unsigned event);
#endif

}  // namespace quorvel
