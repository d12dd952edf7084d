// Interrupting signals that remove the temporaries being written (interrupts.h), on POSIX.
#include "interrupts.h"

#include <climits>
#include <cstring>

#include "posix_files.h"

namespace quorvel {

namespace {

// The temporaries being written, for the interrupt handler: plain buffers and flags, which is
// all a signal handler may touch.
constexpr int kInterruptSlots = 4;
char interruptPaths[kInterruptSlots][PATH_MAX];
volatile sig_atomic_t interruptSlotUsed[kInterruptSlots];

// The signals that end the program after its temporaries are removed: Ctrl-C, a kill, a
// closed terminal, and a limit on CPU time running out.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGXCPU};

extern "C" void onInterrupt(int signal) {
  for (int slot = 0; slot < kInterruptSlots; ++slot)
    if (interruptSlotUsed[slot]) ::unlink(interruptPaths[slot]);
  // End as the signal would have ended the program, so the caller sees 128 + signal.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

int registerTemporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int slot = 0; slot < kInterruptSlots; ++slot) {
    if (interruptSlotUsed[slot]) continue;
    std::memcpy(interruptPaths[slot], path.c_str(), path.size() + 1);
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
