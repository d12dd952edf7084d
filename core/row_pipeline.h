// The data rows of an export, formatted and written in the log's order, with helper threads
// reading and formatting ahead of the writer where the system gives any.
//
// One ring of slots is the only hand-off, under one lock. Runs of rows pass through a slot in
// three steps: read (one thread at a time holds the reading role and fills the next free
// slot), formatted (by any thread), written (by the calling thread, in order). Each slot's
// buffers belong to exactly one thread at a time, which the ring's counters say:
//   - slot of run q = read_        : the reading role's, while it is held;
//   - runs [formatTaken_, read_)   : read, waiting; nobody touches them;
//   - runs [written_, formatTaken_): the formatting thread's until marked formatted, then the
//                                    writer's;
//   - earlier runs                 : free (slot q % slots is reused for run q + slots).
// Invariant: written_ <= formatTaken_ <= read_ <= written_ + slots. Memory is the slots'
// buffers, whatever the core count. The calling thread does any step that no helper does, so
// with no helper at all it reads, formats and writes every run itself: the same bytes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "fault_seams.h"
#include "row_format.h"
#include "row_store.h"

namespace quorvel {

class AtomicOutputFile;

// Called with the count of data rows written: at every 100th row and once at the end.
using ProgressCallback = std::function<void(int32_t rowsWritten)>;

// Where the rows come from: the rows in memory, or a log being read.
class RowSource {
 public:
  enum class Result { kRun, kEnd, kFailed };
  virtual ~RowSource() = default;
  // Gives the next run of rows (never empty, in the log's order) in *run: rows of buffer,
  // which the source may fill (the caller's slot: its earlier rows are not read any more), or
  // rows that the source keeps for as long as the rows are written. kEnd when no row is
  // left; kFailed with *err. Calls never overlap, but may come from different threads one
  // after another. May throw std::bad_alloc.
  virtual Result next(RowStore& buffer, RowRun* run, std::string* err) = 0;
};

// How the work is shared out; the bytes written never depend on it.
struct PipelineTuning {
  int helpers = -1;         // helper threads; -1: one per hardware thread beside the calling one,
                            // at least one and at most kMostHelpers (none under a cap on the
                            // address space: addressSpaceIsLimited)
  size_t runsInFlight = 8;  // runs read, formatted or waiting to be written, at most
  size_t storedRunRows = 16384;  // rows per run when the rows are all in memory
  FaultSeams seams;              // for tests: thread starts that fail
  // Set from another thread (may be null): the run stops before its next step, as kSource
  // with kStopped.
  const std::atomic<bool>* stop = nullptr;
};

inline constexpr int kMostHelpers = 3;

// Which step stopped writeRows.
enum class RowsFailure {
  kNone,
  kSource,  // the source failed (its *err, "not enough memory" when it ran out)
  kFormat,  // formatting or a progress call ran out of memory ("not enough memory") or threw
  kWrite,   // writing to file failed (the file layer's *err)
};

// Takes every run from source, formats it with formatter and writes the tuples to file in
// the log's order, then calls progress once more and writes the end-of-data marker. progress
// (may be empty) is called on the calling thread with every multiple of 100 rows written.
// Returns kNone with *rows, the number of rows written; otherwise the failed step with *err,
// after which file holds only part of the rows. What a step throws on any thread (running out
// of memory, a progress call's exception) fails the run as that step; every helper thread has
// ended on every way out, a std::bad_alloc thrown on the calling thread outside the steps
// included.
RowsFailure writeRows(AtomicOutputFile& file, RowSource& source, const RowFormatter& formatter,
                      const ProgressCallback& progress, const PipelineTuning& tuning, size_t* rows,
                      std::string* err);

// The rows of a store in memory, blockRows at a time (for the window's export).
class StoredRows : public RowSource {
 public:
  StoredRows(const RowStore& rows, size_t blockRows) : rows_(rows), blockRows_(blockRows) {}
  Result next(RowStore& buffer, RowRun* run, std::string* err) override;

 private:
  const RowStore& rows_;
  const size_t blockRows_;
  size_t at_ = 0;
};

}  // namespace quorvel
