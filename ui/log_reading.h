// The window's own reading of the shown log, off the window's thread: one worker reads the log
// once (traceLogFile) for its channels' traces, and leaves what it found in a mailbox under one
// lock; the window's thread takes it when woken. The worker owns its copy of the path; what it
// found belongs to the window's thread once taken.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "conversion.h"
#include "fault_seams.h"
#include "mailbox.h"

namespace quorvel {

// What one reading found.
struct LogFound {
  bool read = false;  // the log was read to its end
  OpenedLog log;      // when read: its header, rows and traces
  std::string error;  // when not: why (kStopped when stopped)
};

// What waited in the mailbox since it was last taken.
struct ReadingNews {
  bool progressed = false;  // more of the log was read: bytesRead of size
  uint64_t bytesRead = 0;
  uint64_t size = 0;
  std::optional<LogFound> found;  // once the reading has ended
};

class LogReading {
 public:
  // wake is called on the worker's thread whenever news waits that the window has not yet been
  // asked to take (the reading's progress, at most every thousandth of the log and as often as
  // a window paints it, paintProgressNow; and its end); it must not wait.
  explicit LogReading(std::function<void()> wake) : mailbox_(std::move(wake)) {}
  // Stops a reading in progress and joins its worker.
  ~LogReading();
  LogReading(const LogReading&) = delete;
  LogReading& operator=(const LogReading&) = delete;

  // Starts reading logPath on the worker, each channel's trace in at most buckets buckets. A
  // reading in progress is stopped first. Returns false with *err (kNoThread, "not enough
  // memory") when no thread can be had: the log is then not read (the window's thread never
  // reads it itself). seams.threadStart lets a test refuse the thread.
  bool start(const std::string& logPath, size_t buckets, std::string* err,
             const FaultSeams& seams = FaultSeams());
  // Whether a reading was started and what it found not yet taken.
  bool running() const { return running_; }
  // The news since the last take: its progress, and once it has ended what it found (its
  // worker then joined, running() false).
  ReadingNews take();
  // Asks the worker to stop at its next block and joins it: what it found is dropped.
  // running() is false afterwards.
  void stop();

 private:
  std::thread worker_;             // the window's thread's alone
  bool running_ = false;           // likewise
  std::atomic<bool> stop_{false};  // set by stop(), read by the reading
  Mailbox<ReadingNews> mailbox_;
};

}  // namespace quorvel
