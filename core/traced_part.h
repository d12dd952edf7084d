// The latter part of a log's rows traced on a thread of its own, while the reading thread
// traces the rows before it: the window's reading of a large log in about half the time on
// two cores. Nobody knows how many rows come before the part until the reading thread has
// read them, so the part is traced against its own start, in finer buckets than the whole
// log's (kPartBucketsPerBucket times as many), with where each of them begins (bucket_starts.h).
// Joined (joinPart), each of its buckets that lies within one of the whole trace's buckets is
// taken whole, and each that falls across two (about one for each of the whole trace's
// buckets the part covers) is read again and its rows traced one by one: the traces are
// exactly those of one reading of all the rows. A thread that has read its rows takes the
// latter half of what the other has not read yet (row_shares.h) as a piece of its own, traced
// and joined alike.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bucket_starts.h"
#include "fault_seams.h"
#include "log_traces.h"
#include "row_shares.h"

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

// The start of the first line that begins past from, found by reading a block there (the
// line end before it, its CR LF whole, and one byte more within the block). 0 where none does,
// or the read fails.
uint64_t lineStartAfter(InputFile& file, uint64_t from, const FaultSeams& seams);

// Rows traced against their own start: the part, or a piece taken from either thread's rows.
struct TracedPiece {
  uint64_t from = 0;  // the offset of its first byte in the file: a line's start
  LogTraces traces{0};
  BucketStarts starts{0};  // where its buckets begin, from from
  uint64_t rows = 0;       // its data rows
  uint64_t end = 0;        // the offset where its bytes ended, as read
};

// Reader reader of shares takes the latter half of the other's unclaimed rows, starting at a
// line's start (lineStartAfter) past their middle, where they are at least least bytes (to the
// file's size bytes at most); true with *from, where the range it now reads begins.
bool takeRows(InputFile& file, RowShares& shares, int reader, uint64_t size, uint64_t least,
              const FaultSeams& seams, uint64_t* from);

// Traces the range that reader of shares reads from from (a line's start) into *piece, reading
// blocks into block: in as many of kPartBucketsPerBucket times like's buckets as its share of
// rowsBytes (the bytes of every row; size: the file's when the reading began) calls for, its
// buckets as wide at first as rows of 32 bytes would fill them. traced (may be null) has each
// block's bytes added; stopped is asked before each read. False with *err where a read fails,
// or stopped() (kStopped). Allocates.
bool tracePiece(InputFile& file, RowShares& shares, int reader, uint64_t from, uint64_t size,
                uint64_t rowsBytes, int fieldCount, const LogTraces& like, std::string& block,
                const FaultSeams& seams, const std::function<bool()>& stopped,
                std::atomic<uint64_t>* traced, TracedPiece* piece, std::string* err);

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

  // Starts the thread, as reader 1 of shares: it traces every row from cut (the start of a
  // line: traceCut) to the end of its range (at first the file's end: size bytes when the
  // reading began) as the first of pieces() (fieldCount: the header's; rowsBytes: the bytes of
  // every row), then takes rows from reader 0 (takeRows, where at least like.shareFrom bytes
  // are left) and traces them as more pieces, until none is left to take; reading blocks of
  // readBlock bytes. file, shares and seams must outlive finish(); seams.read must be safe to
  // ask from two threads at once. Returns false with *err when the thread cannot be started
  // (the caller reads the part itself).
  bool start(InputFile& file, RowShares& shares, uint64_t cut, uint64_t size, uint64_t rowsBytes,
             int fieldCount, const LogTraces& like, size_t readBlock, const FaultSeams& seams,
             const std::atomic<bool>* stop, std::string* err);
  // The bytes of its pieces read so far; any thread may ask.
  uint64_t bytesTraced() const { return bytesTraced_.load(std::memory_order_relaxed); }
  // Waits for the thread. True with pieces(); false with *err where a read failed, stop was
  // set (kStopped) or memory ran out (kNotEnoughMemory).
  bool finish(std::string* err);

  // The pieces it traced, in the order it traced them; after finish().
  const std::vector<TracedPiece>& pieces() const { return pieces_; }

 private:
  void run(InputFile& file, RowShares& shares, uint64_t cut, uint64_t size, uint64_t rowsBytes,
           int fieldCount, const LogTraces& like, size_t readBlock, const FaultSeams& seams,
           const std::atomic<bool>* stop);

  std::thread thread_;
  std::atomic<bool> abandon_{false};  // set by the destructor: the result is not wanted
  std::atomic<uint64_t> bytesTraced_{0};
  // Written by the thread only, and read after it is joined.
  std::vector<TracedPiece> pieces_;
  bool ok_ = false;
  std::string err_;
};

}  // namespace quorvel
