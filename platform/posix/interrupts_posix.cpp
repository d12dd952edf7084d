// Interrupting signals that remove the temporaries being written (interrupts.h), on POSIX.
#include "interrupts.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "commit_gate.h"
#include "posix_files.h"

namespace quorvel {

namespace {

// The named temporaries being written, for the interrupt handler: plain buffers and flags,
// which is all a signal handler may touch. Each is a name in a folder held open by its writer.
constexpr int kInterruptSlots = 4;
int interruptFolders[kInterruptSlots];
char interruptNames[kInterruptSlots][NAME_MAX + 1];
volatile sig_atomic_t interruptSlotUsed[kInterruptSlots];

// The signals whose default action ends the program, which first remove its temporaries:
// Ctrl-C, a kill, a closed terminal, a limit on CPU time running out, the user signals, the
// timers, a pipe closed under a write and asynchronous I/O. (SIGKILL cannot be caught: an
// unnamed temporary leaves nothing even then; a named one is removed by the next export.)
constexpr int kInterrupts[] = {SIGINT,  SIGTERM, SIGHUP,    SIGXCPU, SIGUSR1, SIGUSR2,
                               SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGPOLL};

// Removes every registered temporary; only calls a signal handler may make.
void removeRegisteredTemporaries() {
  for (int slot = 0; slot < kInterruptSlots; ++slot)
    if (interruptSlotUsed[slot]) ::unlinkat(interruptFolders[slot], interruptNames[slot], 0);
}

// At exit(): a commit under way finishes, no later one puts a file in place, and the named
// temporaries still being written go.
void onExit() {
  refuseCommits();
  removeRegisteredTemporaries();
}

extern "C" void onInterrupt(int signal) {
  removeRegisteredTemporaries();
  // End as the signal would have ended the program, so the caller sees 128 + signal.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

int registerTemporary(int folder, const std::string& name) {
  if (name.size() > NAME_MAX) return -1;
  for (int slot = 0; slot < kInterruptSlots; ++slot) {
    if (interruptSlotUsed[slot]) continue;
    interruptFolders[slot] = folder;
    std::memcpy(interruptNames[slot], name.c_str(), name.size() + 1);
    interruptSlotUsed[slot] = 1;
    return slot;
  }
  return -1;
}

void unregisterTemporary(int slot) {
  if (slot >= 0) interruptSlotUsed[slot] = 0;
}

InterruptsDeferred::InterruptsDeferred() {
  sigset_t interrupts;
  sigemptyset(&interrupts);
  for (int signal : kInterrupts) sigaddset(&interrupts, signal);
  ::pthread_sigmask(SIG_BLOCK, &interrupts, &previous_);
}

InterruptsDeferred::~InterruptsDeferred() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void runWithInterruptsDeferred(const std::function<void()>& start) {
  InterruptsDeferred deferred;
  start();
}

void removeTemporariesOnInterrupt() {
  // A program that ends by exit() while a helper thread still writes (a window whose display
  // went away, say) removes them too, once no commit may put one in place any more.
  static const bool atExit = std::atexit(onExit) == 0;
  (void)atExit;
  // A write past a limit on file size (ulimit -f) then fails as "the file is too large",
  // which fails that export only, instead of ending the program with the temporary left.
  ::signal(SIGXFSZ, SIG_IGN);
  for (int signal : kInterrupts) {
    struct sigaction previous;
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
      continue;  // started to ignore it (nohup, a background job): keep ignoring it
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace quorvel
