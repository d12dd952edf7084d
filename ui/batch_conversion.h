// The window's "Convert" off the window's thread: one worker converts the logs one after
// another exactly as quorvel-convert does (convertLogFile), and what it has to tell (the log
// being converted, its progress, each log's outcome, the end) waits in one mailbox under one
// lock until the window's thread takes it. The worker never touches the window or the
// program's state: it works on a copy of what it needs (BatchJob).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "channel_table.h"
#include "fault_seams.h"
#include "mailbox.h"
#include "run_files.h"

namespace quorvel {

// What the worker converts: its own copy, made on the window's thread.
struct BatchJob {
  std::vector<std::string> logs;  // every log of the batch, in order (one for a single log)
  std::vector<size_t> pending;    // the indices of those to convert now, in order
  ChannelTable table{};           // the window's choices, applied to each log
  bool headerFound = false;       // the header every log must have: the first log's when it
  std::string headerLine;         //   was opened
  bool firstCounted = false;      // the window had counted the first log's rows:
  int32_t firstMaximum = 0;       //   so many (else its conversion counts them)
  bool showNames = false;         // several logs: each is named in the status bar in its turn
  std::string exportFolder;       // the folder the user chose for the exports; empty: each
                                  //   beside its log
  FaultSeams seams;               // a test's: each log's reads, and the stop (fault_seams.h)
};

// The window's words about a log, made in one place: what follows a log's name when it could
// not be read ("could not be read: not found"), and a message about the log at path ("The log
// PATH could not be read: not found", "The log PATH changed since it was opened; ...").
std::string unreadableLog(const std::string& reason);
std::string aboutTheLog(const std::string& path, const std::string& what);

// How one log of the batch ended.
struct LogOutcome {
  size_t index = 0;           // in BatchJob::logs
  std::string reason;         // empty when its export is in place; else what follows the log's name
                              // in a list: "could not be read: ...", "its channels differ ...",
                              // "changed since it was opened; ...", "cannot create the export
                              // PATH: ..." (each reason said once)
  bool exportFailed = false;  // the reason is about the export, not the log
  bool otherChannels = false;  // a log after the first whose header differs from the first's:
                               // no Convert of this batch can convert it
  bool folderRefused = false;  // its export could not be made because its folder may not be
                               // written (no right to, a read-only file system or disk)
  size_t rows = 0;             // the rows its export holds, once written
  std::string exportPath;      // where its export was written, or could not be (may be empty
                               //   when the log failed first)
};

// What waited in the mailbox since it was last taken.
struct BatchNews {
  bool statusChanged = false;  // a log's turn began: show status with maximum, at 0 rows
  std::string status;          // "Converting NAME (i of n)", "Converting NAME"
  std::string statusPath;      // the log it names
  int32_t maximum = 0;
  bool progressChanged = false;  // rows written of the current log
  int32_t rows = 0;
  // Each log converted or failed since, in order.
  std::vector<LogOutcome> outcomes;
  bool finished = false;  // the worker has ended (and was joined by take())
};

class BatchConversion {
 public:
  // wake is called (on the worker's thread, or on the caller's where no thread could be had)
  // whenever news waits that the window has not yet been asked to take; it must not wait.
  explicit BatchConversion(std::function<void()> wake) : mailbox_(std::move(wake)) {}
  // Stops a conversion in progress and joins its worker.
  ~BatchConversion();
  BatchConversion(const BatchConversion&) = delete;
  BatchConversion& operator=(const BatchConversion&) = delete;

  // Starts converting job on the worker; where no thread can be had, converts it here, before
  // returning (the news then waits all the same). Not while running().
  void start(BatchJob job);
  // Whether a conversion was started and its end not yet taken.
  bool running() const { return running_; }
  // The news since the last take (the window's thread). Once it says finished, the worker
  // has been joined and running() is false.
  BatchNews take();
  // Asks the worker to stop and waits for it: the export being written is abandoned (an
  // earlier one stays, no temporary is left), the logs converted keep their exports, the
  // others are not touched. Returns what waited untaken (the mailbox is then empty): each log's
  // outcome told before the stop. running() is false afterwards.
  BatchNews stop();

 private:
  void work(const BatchJob& job);
  // Converts log index of job; how it ended.
  LogOutcome convertOne(const BatchJob& job, size_t index, RunFiles& runFiles);
  // Hands news to the mailbox (news changes it under its lock), then wakes the window once.
  void post(const std::function<void(BatchNews&)>& news) { mailbox_.post(news); }

  std::thread worker_;               // the window's thread's alone
  bool running_ = false;             // likewise
  std::atomic<bool> stop_{false};    // set by stop(), read by the conversion
  std::function<void()> stopAsked_;  // the job's seam, told by stop(); the window's thread's
  Mailbox<BatchNews> mailbox_;
};

}  // namespace quorvel
