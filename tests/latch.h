// For tests that hold one thread until another reaches a point: a one-time latch on a mutex
// and a condition variable. Not std::latch: the Windows build's standard library (mingw-w64's
// GCC 12) waits on std::latch by reading the count outside the lock its wake-up takes, so a
// count_down() between the two is lost and the waiter sleeps forever (seen in its header); under
// Wine a test hung 1 run in many and held CI until its time ran out.
#pragma once

#include <condition_variable>
#include <mutex>

namespace quorvel::testing {

class Latch {
 public:
  explicit Latch(int count) : count_(count) {}

  // One of the count's events has happened; at zero every waiter goes on. From any thread.
  void count_down() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ > 0 && --count_ == 0) zero_.notify_all();
  }

  // Returns once the count is zero (at once if it already is).
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    zero_.wait(lock, [this] { return count_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable zero_;
  int count_;
};

}  // namespace quorvel::testing
