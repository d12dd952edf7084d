// For tests of the window model without a toolkit: the view's wake() (called on the
// conversion's worker) is noted, and pump() takes the model's news on the test's own thread,
// as a window's event loop would, until the conversion has ended.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "window_model.h"

namespace quorvel::testing {

class ModelPump {
 public:
  // WindowView::wake(): from any thread.
  void wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
    woken.notify_all();
  }

  // Takes model's news each time the view is woken, until the model converts no more (or,
  // with reading, until its reading of the log has been taken).
  void pump(WindowModel& model, bool reading = false) {
    while (reading ? model.reading() : model.converting()) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        woken.wait_for(lock, std::chrono::milliseconds(100), [this] { return woken_; });
        woken_ = false;
      }
      model.takeNews();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken;
  bool woken_ = false;
};

}  // namespace quorvel::testing
