#include "threads.h"

#include <system_error>

#include "file_system.h"

namespace quorvel {

bool startThread(std::thread* thread, std::function<void()> body, const FaultSeams& seams,
                 std::string* err) {
  if (seams.threadStart && !seams.threadStart()) {
    if (err) *err = "no thread could be started";
    return false;
  }
  bool started = false;
  // A new thread starts with the signal mask of the thread that made it.
  runWithInterruptsDeferred([&] {
    try {
      *thread = std::thread(std::move(body));
      started = true;
    } catch (const std::system_error& error) {
      if (err) *err = error.what();
    }
  });
  return started;
}

}  // namespace quorvel
