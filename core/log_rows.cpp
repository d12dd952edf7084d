/*
 * Reads a log again after a survey of it, hands its rows on in runs, and fails if this reading
 * differs from what the survey found. Each turn of the loop in next() does the first step that
 * applies: hand on a run, report the end, feed a piece, finish the reader or read a block.
 * Progress is kept in members, so a call goes on where the one before stopped.
 */
#include "log_rows.h"

#include <algorithm>

#include "input_file.h"
#include "row_format.h"

namespace quorvel {

LogRows::LogRows(InputFile& file, const LogData& surveyed, const LogSurvey& survey,
                 const LogRowsTuning& tuning, const FaultSeams& seams,
                 const std::atomic<bool>* stop)
    : file_(file),
      surveyed_(surveyed),
      survey_(survey),
      tuning_(tuning),
      seams_(seams),
      stop_(stop),
      reader_(log_) {}

RowSource::Result LogRows::fail(bool changed, const std::string& why, std::string* err) {
  changed_ = changed;
  if (err) *err = why;
  return Result::kFailed;
}

RowSource::Result LogRows::next(RowStore& buffer, RowRun* run, std::string* err) {
  const RowStore& work = log_.dataRows;
  for (;;) {
    // Stands before the hand-on, so that no row goes out under a header that differs from the
    // surveyed one.
    if (log_.headerFound && !headerChecked_) {
      if (!surveyed_.headerFound || log_.headerLine != surveyed_.headerLine)
        return fail(true, kLogChanged, err);
      headerChecked_ = true;
    }
    const bool full = work.committedBytes() >= tuning_.runBytes || work.size() >= tuning_.runRows;
    if (!work.empty() && (full || finished_)) {
      // The run's first row, counted over the whole log: after a run of 100 rows the next one
      // begins at 100.
      const size_t first = rowsHandedOn_;
      reader_.takeRows(buffer);
      rowsHandedOn_ += buffer.size();
      if (rowsHandedOn_ > survey_.rows) return fail(true, kLogChanged, err);
      if (!startKnown_) startKnown_ = findStartTime(buffer, &startTimeMs_);
      *run = RowRun{&buffer, 0, buffer.size(), first};
      return Result::kRun;
    }
    if (finished_) {
      // The rows were formatted against the survey's start time; they are the log's only if
      // this reading read the very bytes the survey did.
      const int32_t startTimeMs = startKnown_ ? startTimeMs_ : 0;
      if (rowsHandedOn_ != survey_.rows || log_.headerFound != surveyed_.headerFound ||
          startTimeMs != survey_.startTimeMs || hash_.value() != survey_.contentHash)
        return fail(true, kLogChanged, err);
      return Result::kEnd;
    }
    if (blockFed_ < blockSize_) {
      // Whether a run is full is tested between pieces, so a run passes its limits by about one
      // piece at most.
      const size_t piece = std::min(kFeedPiece, blockSize_ - blockFed_);
      reader_.feed(block_.data() + blockFed_, piece);
      blockFed_ += piece;
      continue;
    }
    if (fileEnded_) {
      reader_.finish();
      finished_ = true;
      continue;
    }
    if (stop_ && stop_->load(std::memory_order_relaxed)) return fail(false, kStopped, err);
    if (block_.empty()) block_.resize(std::max<size_t>(tuning_.readBlock, 1));
    size_t got = 0;
    std::string why;
    if (!readLogBlock(file_, at_, block_.data(), block_.size(), &got, seams_, &why))
      return fail(false, why, err);
    at_ += got;
    // The hash takes the bytes as read, so it also covers the last line, which never becomes a
    // row.
    hash_.add(block_.data(), got);
    blockSize_ = got;
    blockFed_ = 0;
    fileEnded_ = got == 0;
  }
}

}  // namespace quorvel
