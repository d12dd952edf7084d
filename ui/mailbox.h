// One hand-off from a worker thread to the window's thread: the worker's news gathered under
// one lock, and the window woken once for each batch of news it has not yet been asked to
// take. Used by Convert's worker (batch_conversion.h) and the window's own reading of the log
// (log_reading.h).
#pragma once

#include <functional>
#include <utility>

#include "thread_annotations.h"

namespace quorvel {

template <typename News>
class Mailbox {
 public:
  // wake is called on the posting thread when news waits that the window has not been asked
  // to take since its last take; it must not wait.
  explicit Mailbox(std::function<void()> wake) : wake_(std::move(wake)) {}
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;

  // The worker: change adds its news under the lock (it must not post again), then the window
  // is woken unless it was already asked to take.
  void post(const std::function<void(News&)>& change) EXCLUDES(mutex_) {
    bool wake = false;
    {
      MutexLock lock(mutex_);
      change(news_);
      wake = !wakePending_;
      wakePending_ = true;
    }
    if (wake && wake_) wake_();
  }

  // The window's thread (or whoever stopped the worker): the news since the last take; the
  // mailbox is empty afterwards and the next post wakes the window again.
  News take() EXCLUDES(mutex_) {
    News taken;
    MutexLock lock(mutex_);
    std::swap(taken, news_);
    wakePending_ = false;
    return taken;
  }

 private:
  const std::function<void()> wake_;
  Mutex mutex_;
  News news_ GUARDED_BY(mutex_);
  bool wakePending_ GUARDED_BY(mutex_) = false;  // asked to take, not yet taken
};

}  // namespace quorvel
