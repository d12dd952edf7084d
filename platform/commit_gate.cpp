// The gate between commits and the program's end (commit_gate.h).
#include "commit_gate.h"

namespace quorvel {

namespace {

// Never destroyed: a commit on a helper thread may still come to the gate after the static
// destructors of an exit() have run.
std::mutex& gate() {
  static std::mutex* const held = new std::mutex;
  return *held;
}

bool refused = false;  // under gate()

}  // namespace

CommitPermit::CommitPermit() : lock_(gate()), granted_(!refused) {}

void refuseCommits() {
  const std::lock_guard<std::mutex> lock(gate());
  refused = true;
}

}  // namespace quorvel
