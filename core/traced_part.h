// The latter part of a log's rows traced on a thread of its own, while the reading thread
// traces the rows before it: the window's reading of a large log in about half the time on
// two cores. Nobody knows how many rows come before the part until the reading thread has
// read them, so the part is traced against its own start, in finer buckets than the whole
// log's (kPartBucketsPerBucket times as many), with where each of them begins (bucket_starts.h).
// Joined (joinPart), each of its buckets that lies within one of the whole trace's buckets is
// taken whole, and each that falls across two (about one for each of the whole trace's
// buckets the part covers) is read again and its rows traced one by one: the traces are
// exactly those of one reading of all the rows.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "bucket_starts.h"
#include "fault_seams.h"
#include "log_traces.h"

namespace quorvel {

class InputFile;
class TraceScanner;

// How many times as many buckets the part's traces have as the whole log's: the rows read
// again at the join are about half the part's rows divided by this.
inline constexpr size_t kPartBucketsPerBucket = 64;

// Where the rows of a log that begin at rowsStart may be cut for a second thread: the start
// of the first line that begins past about half of them, found by reading a block there. 0
// where the rows are fewer bytes than traces.splitFrom, no line begins within that block, or
// the read fails (the reading goes on in one thread).
uint64_t traceCut(InputFile& file, uint64_t rowsStart, uint64_t size, const LogTraces& traces,
                  const FaultSeams& seams);

// Gives scanner the part's bytes [from, to) (offsets from the part's start), in order, and
// nothing else. False with *err where they cannot be read, and with *changed too (kLogChanged)
// where the part ends before to.
using PartBytes = std::function<bool(uint64_t from, uint64_t to, TraceScanner& scanner,
                                     std::string* err, bool* changed)>;

// Joins to traces (of the rows before the part, as one trace of every row would have them,
// every row handed on: its scanner finished) the traces of the part that follows them: part
// (traced against its own start in kPartBucketsPerBucket times traces' buckets, the starts of
// its buckets in starts; its rows are its traces' rows), whose bytes end partEnd bytes past its
// start (where its file ended as read: the last line is no row). Reads again, through bytes, each
// of the part's buckets that falls across two of traces'. Afterwards traces are those of every row.
// False with *err, where a bucket cannot be read again, or (and *changed: kLogChanged) its
// bytes are no longer those the part was traced from; traces are then of no use.
bool joinPart(LogTraces& traces, const LogTraces& part, const BucketStarts& starts,
              uint64_t partEnd, const PartBytes& bytes, std::string* err, bool* changed);

class TracedPart {
 public:
  TracedPart() = default;
  TracedPart(const TracedPart&) = delete;
  TracedPart& operator=(const TracedPart&) = delete;
  // Joins the thread if it runs (asking it to stop first): no way out leaves it running.
  ~TracedPart();

  // Starts the thread: it traces every row from cut (the start of a line: traceCut) to the end
  // of the file (size bytes when the reading began) into traces() (fieldCount: the header's;
  // kPartBucketsPerBucket times like's buckets), reading blocks of readBlock bytes. file and
  // seams must outlive finish(); seams.read must be safe to ask from two threads at once.
  // Returns false with *err when the thread cannot be started (the caller reads the part
  // itself).
  bool start(InputFile& file, uint64_t cut, uint64_t size, int fieldCount, const LogTraces& like,
             size_t readBlock, const FaultSeams& seams, const std::atomic<bool>* stop,
             std::string* err);
  // The bytes of its part read so far; any thread may ask.
  uint64_t bytesTraced() const { return bytesTraced_.load(std::memory_order_relaxed); }
  // Waits for the thread. True with traces(), starts(), rows() and end(); false with *err
  // where a read failed, stop was set (kStopped) or memory ran out (kNotEnoughMemory).
  bool finish(std::string* err);

  // Each channel's trace of the part's rows, against the part's start; after finish().
  const LogTraces& traces() const { return traces_; }
  const BucketStarts& starts() const { return starts_; }  // where its buckets begin
  uint64_t rows() const { return rows_; }                 // the part's data rows
  uint64_t end() const { return end_; }                   // where the file ended, as read

 private:
  void run(InputFile& file, uint64_t cut, int fieldCount, size_t buckets, size_t width,
           size_t readBlock, const FaultSeams& seams, const std::atomic<bool>* stop);

  std::thread thread_;
  std::atomic<bool> abandon_{false};  // set by the destructor: the result is not wanted
  std::atomic<uint64_t> bytesTraced_{0};
  // Made by start(), then written by the thread only, and read after it is joined.
  LogTraces traces_{0};
  BucketStarts starts_{0};
  uint64_t rows_ = 0;
  uint64_t end_ = 0;
  bool ok_ = false;
  std::string err_;
};

}  // namespace quorvel
