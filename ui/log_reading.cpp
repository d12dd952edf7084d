#include "log_reading.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <memory>
#include <new>
#include <utility>

#include "channel_table.h"
#include "progress_indicator.h"
#include "threads.h"

namespace quorvel {

LogReading::~LogReading() { stop(); }

bool LogReading::start(const std::string& logPath, size_t buckets, std::string* err,
                       const FaultSeams& seams) {
  stop();
  stop_ = false;
  mailbox_.take();  // nothing left from an earlier reading
  std::string path;
  try {
    path = logPath;  // the worker's own copy
  } catch (const std::bad_alloc&) {
    if (err) *err = kNotEnoughMemory;
    return false;
  }
  auto read = [this, path = std::move(path), buckets] {
    LogFound found;
    uint64_t told = 0;  // thousandths of the log told so far
    auto toldAt = std::chrono::steady_clock::now();
    auto progress = [&](uint64_t bytesRead, uint64_t size) {
      const uint64_t thousandths = size > 0 ? bytesRead * 1000 / size : 0;
      if (thousandths <= told) return;
      // Told as often as the bar is painted, not more: each word wakes the window's thread,
      // which would take time from the reading on a machine of two cores.
      const auto now = std::chrono::steady_clock::now();
      const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - toldAt);
      if (!paintProgressNow(since.count(),
                            static_cast<int32_t>(std::min<uint64_t>(thousandths, 1000)), 1000))
        return;
      told = thousandths;
      toldAt = now;
      mailbox_.post([&](ReadingNews& news) {
        news.progressed = true;
        news.bytesRead = bytesRead;
        news.size = size;
      });
    };
    try {
      found.read =
          traceLogFile(path, ChannelTable{}, buckets, &stop_, &found.log, &found.error, progress);
    } catch (const std::bad_alloc&) {  // the news, the words: said as "not read"
      found.read = false;
      found.error.clear();
    }
    mailbox_.post([&](ReadingNews& news) { news.found = std::move(found); });
  };
  if (!startThread(&worker_, std::move(read), seams, err)) return false;
  running_ = true;
  return true;
}

ReadingNews LogReading::take() {
  ReadingNews taken = mailbox_.take();
  if (taken.found) {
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
  mailbox_.take();  // what it found is dropped
}

}  // namespace quorvel
