#include "threads.h"

#include <new>
#include <system_error>

#include "failure_words.h"
#include "interrupts.h"

namespace quorvel {

bool startThread(std::thread* thread, std::function<void()> body, const FaultSeams& seams,
                 std::string* err) {
  const char* why = nullptr;
  try {
    if (seams.threadStart && !seams.threadStart()) {
      why = kNoThread;
    } else {
      // A new thread starts with the signal mask of the thread that made it.
      runWithInterruptsDeferred([&] { *thread = std::thread(std::move(body)); });
      return true;
    }
  } catch (const std::system_error&) {
    why = kNoThread;  // the system's limit on threads, or on their stacks
  } catch (const std::bad_alloc&) {
    why = kNotEnoughMemory;  // the thread's own record could not be made
  }
  try {
    if (err) *err = why;
  } catch (const std::bad_alloc&) {
    // The words could not be kept; the refusal stands.
  }
  return false;
}

}  // namespace quorvel
