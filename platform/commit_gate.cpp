// The gate between commits and the program's end (commit_gate.h).
#include "commit_gate.h"

#include <new>

namespace quorvel {

namespace {

// Made in place on first use and never destroyed: a commit on a helper thread may still come
// to the gate after the static destructors of an exit() have run (std::mutex is neither made
// at compile time nor without a destructor everywhere: not with mingw-w64's threads).
std::mutex& gate() {
  alignas(std::mutex) static unsigned char storage[sizeof(std::mutex)];
  static std::mutex* const made = new (storage) std::mutex;
  return *made;
}

bool refused = false;  // under gate()

}  // namespace

CommitPermit::CommitPermit() : lock_(gate()), granted_(!refused) {}

bool CommitPermit::granted(std::string* err) const {
  if (!granted_ && err) *err = kCommitsRefused;
  return granted_;
}

void refuseCommits() {
  const std::lock_guard<std::mutex> lock(gate());
  refused = true;
}

}  // namespace quorvel
