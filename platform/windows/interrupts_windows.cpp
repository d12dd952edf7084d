// The console's interrupts, which remove the temporaries being written (interrupts.h), on
// Windows.
#include "interrupts.h"

#include <atomic>
#include <cstdlib>

#include "commit_gate.h"
#include "windows_files.h"

namespace quorvel {

namespace {

// The temporaries being written, for the console's interrupt handler (Ctrl-C, Ctrl-Break,
// the console closed), which runs on a thread of its own: their open handles.
constexpr int kInterruptSlots = 4;
std::atomic<HANDLE> interruptHandles[kInterruptSlots];

// Marks every temporary being written for deletion: the system removes each when its handle
// closes, at the latest when the program ends. Then the default handling ends the program as
// an interrupted one (STATUS_CONTROL_C_EXIT).
BOOL WINAPI onConsoleInterrupt(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    for (std::atomic<HANDLE>& slot : interruptHandles) {
      HANDLE handle = slot.exchange(nullptr);
      if (!handle) continue;
      FILE_DISPOSITION_INFO gone = {TRUE};
      ::SetFileInformationByHandle(handle, FileDispositionInfo, &gone, sizeof gone);
    }
  }
  return FALSE;
}

}  // namespace

int registerTemporary(HANDLE handle) {
  for (int slot = 0; slot < kInterruptSlots; ++slot) {
    HANDLE none = nullptr;
    if (interruptHandles[slot].compare_exchange_strong(none, handle)) return slot;
  }
  return -1;
}

void unregisterTemporary(int slot) {
  if (slot >= 0) interruptHandles[slot].store(nullptr);
}

void runWithInterruptsDeferred(const std::function<void()>& start) { start(); }

void removeTemporariesOnInterrupt() {
  // A program that ends by exit() while a helper thread still writes puts nothing in place
  // any more; what it was writing goes with its handle when the process ends.
  static const bool atExit = std::atexit([] { refuseCommits(); }) == 0;
  (void)atExit;
  ::SetConsoleCtrlHandler(onConsoleInterrupt, TRUE);
}

bool interruptNowForTests(unsigned event) { return onConsoleInterrupt(event) != FALSE; }

}  // namespace quorvel
