// The latter part of a log's rows traced on a thread of its own, while the reading thread
// traces the rows before it: the window's reading of a large log in about half the time on
// two cores. The part's thread first counts the rows that come before its part (counting is
// several times faster than tracing), so that its traces lie where one trace of all the rows
// would have them (ChannelTrace's rowsBefore) and the two join exactly (appendTraces).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "fault_seams.h"
#include "log_traces.h"

namespace quorvel {

class InputFile;

// Where the rows of a log that begin at rowsStart may be cut for a second thread: the start
// of the first line that begins past a little over half of them (the thread that counts the
// rows before its part gets the smaller part), found by reading a block there. 0 where the
// rows are fewer bytes than traces.splitFrom, no line begins within that block, or the read
// fails (the reading goes on in one thread).
uint64_t traceCut(InputFile& file, uint64_t rowsStart, uint64_t size, const LogTraces& traces,
                  const FaultSeams& seams);

class TracedPart {
 public:
  TracedPart() = default;
  TracedPart(const TracedPart&) = delete;
  TracedPart& operator=(const TracedPart&) = delete;
  // Joins the thread if it runs (asking it to stop first): no way out leaves it running.
  ~TracedPart();

  // Starts the thread: it counts the rows from rowsStart (the start of the line after the
  // header) up to cut (traceCut), then traces every row from cut to the end of the file into
  // traces() (buckets: the traces' buckets; fieldCount: the header's), reading blocks of
  // readBlock bytes. file and seams must outlive finish(); seams.read must be safe to ask
  // from two threads at once. Returns false with *err when the thread cannot be started (the
  // caller reads the part itself).
  bool start(InputFile& file, uint64_t rowsStart, uint64_t cut, int fieldCount,
             const LogTraces& like, size_t readBlock, const FaultSeams& seams,
             const std::atomic<bool>* stop, std::string* err);
  // The bytes of its part read so far; any thread may ask.
  uint64_t bytesTraced() const { return bytesTraced_.load(std::memory_order_relaxed); }
  // Waits for the thread. True with traces(), rows() and end(); false with *err where a read
  // failed, stop was set (kStopped), memory ran out (kNotEnoughMemory), or the file ended
  // before cut (kLogChanged, and *changed set).
  bool finish(std::string* err, bool* changed);

  // Each channel's trace of the part's rows (made with the rows before them); after finish().
  const LogTraces& traces() const { return traces_; }
  uint64_t rowsBefore() const { return rowsBefore_; }  // the rows it counted before the part
  uint64_t rows() const { return rows_; }              // the part's data rows
  uint64_t end() const { return end_; }                // where the file ended: its size as read

 private:
  void run(InputFile& file, uint64_t rowsStart, uint64_t cut, int fieldCount, size_t readBlock,
           const FaultSeams& seams, const std::atomic<bool>* stop);

  std::thread thread_;
  std::atomic<bool> abandon_{false};  // set by the destructor: the result is not wanted
  std::atomic<uint64_t> bytesTraced_{0};
  // Written by the thread only, read after it is joined.
  LogTraces traces_{0};
  uint64_t rowsBefore_ = 0;
  uint64_t rows_ = 0;
  uint64_t end_ = 0;
  bool ok_ = false;
  bool changed_ = false;
  std::string err_;
};

}  // namespace quorvel
