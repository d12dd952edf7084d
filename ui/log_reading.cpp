#include "log_reading.h"

#include <cassert>
#include <memory>
#include <new>
#include <utility>

#include "channel_table.h"
#include "threads.h"

namespace quorvel {

LogReading::~LogReading() { stop(); }

bool LogReading::start(const std::string& logPath, size_t buckets, std::string* err,
                       const FaultSeams& seams) {
  stop();
  stop_ = false;
  {
    MutexLock lock(mutex_);
    found_.reset();
  }
  std::string path;
  try {
    path = logPath;  // the worker's own copy
  } catch (const std::bad_alloc&) {
    if (err) *err = kNotEnoughMemory;
    return false;
  }
  auto read = [this, path = std::move(path), buckets] {
    LogFound found;
    try {
      found.read = traceLogFile(path, ChannelTable{}, buckets, &stop_, &found.log, &found.error);
    } catch (const std::bad_alloc&) {  // the copy of the path, the words
      found.read = false;
    }
    {
      MutexLock lock(mutex_);
      found_ = std::move(found);
    }
    if (wake_) wake_();
  };
  if (!startThread(&worker_, std::move(read), seams, err)) return false;
  running_ = true;
  return true;
}

std::optional<LogFound> LogReading::take() {
  std::optional<LogFound> taken;
  {
    MutexLock lock(mutex_);
    std::swap(taken, found_);
  }
  if (taken) {
    assert(running_);
    if (worker_.joinable()) worker_.join();  // it has left what it found: it is returning
    running_ = false;
  }
  return taken;
}

void LogReading::stop() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
  running_ = false;
  MutexLock lock(mutex_);
  found_.reset();
}

}  // namespace quorvel
