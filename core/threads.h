// Starting helper threads that may be refused: a program limited in threads (a container's
// limit, ulimit -u, an address space too small for another stack) goes on with fewer.
#pragma once

#include <functional>
#include <string>
#include <thread>

#include "fault_seams.h"

namespace quorvel {

// Starts body on *thread. The new thread never takes SIGINT, SIGTERM, SIGHUP or SIGXCPU: they reach
// the program through the threads that were running before, where the interrupt handler and
// the record of the temporaries being written change together (POSIX). Returns false with
// *err (thread unchanged) when the system gives no thread, memory runs out, or
// seams.threadStart says no. Never throws.
bool startThread(std::thread* thread, std::function<void()> body, const FaultSeams& seams,
                 std::string* err);

}  // namespace quorvel
