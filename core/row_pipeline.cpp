#include "row_pipeline.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "file_system.h"
#include "out_of_memory.h"
#include "thread_annotations.h"
#include "threads.h"

namespace quorvel {

namespace {

void reportProgress(const ProgressCallback& progress, const RowRun& run) {
  if (!progress) return;
  const size_t end = run.number + run.count;
  for (size_t count = (run.number / 100 + 1) * 100; count <= end; count += 100)
    progress(static_cast<int32_t>(count));
}

class Pipeline {
 public:
  Pipeline(AtomicOutputFile& file, RowSource& source, const RowFormatter& formatter,
           const ProgressCallback& progress, size_t slots)
      : file_(file), source_(source), formatter_(formatter), progress_(progress),
        slots_(std::max<size_t>(slots, 1)) {}

  // Starts up to count helpers; those the system refuses are done without.
  void startHelpers(int count, const FaultSeams& seams) {
    helpers_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      std::thread helper;
      if (!startThread(&helper, [this] { work(/*writer=*/false); }, seams, nullptr)) break;
      helpers_.push_back(std::move(helper));
    }
  }

  // The calling thread's part: writes every run in order (and reads and formats what no
  // helper does), then waits for the helpers.
  RowsFailure run(size_t* rows, std::string* err) {
    work(/*writer=*/true);
    for (std::thread& helper : helpers_) helper.join();
    MutexLock lock(mutex_);
    *rows = rowsWritten_;
    if (failure_ != RowsFailure::kNone && err) *err = error_;
    return failure_;
  }

 private:
  struct Slot {
    RowStore rows;         // the source may fill it with the run's rows
    RowRun run;            // the run read into this slot
    FormattedRows text;    // the run's tuples
    bool formatted = false;
  };
  enum class Task { kWrite, kFormat, kRead, kWait, kDone };

  Slot& slotOf(size_t run) { return slots_[run % slots_.size()]; }

  Task choose(bool writer) REQUIRES(mutex_) {
    assert(written_ <= formatTaken_ && formatTaken_ <= read_ && read_ <= written_ + slots_.size());
    if (failure_ != RowsFailure::kNone) return Task::kDone;
    const bool canWrite = written_ < formatTaken_ && slotOf(written_).formatted;
    const bool canFormat = formatTaken_ < read_;
    const bool canRead = !reading_ && !sourceEnded_ && read_ < written_ + slots_.size();
    if (writer) {
      // The writer keeps the file busy first, and otherwise helps.
      if (canWrite) return Task::kWrite;
      if (sourceEnded_ && written_ == read_) return Task::kDone;
      if (canFormat) return Task::kFormat;
      if (canRead) return Task::kRead;
    } else {
      // Helpers keep the ring filled first: reading is the one step that cannot be shared.
      if (canRead) return Task::kRead;
      if (canFormat) return Task::kFormat;
      if (sourceEnded_ && formatTaken_ == read_) return Task::kDone;
    }
    return Task::kWait;
  }

  void work(bool writer) {
    MutexLock lock(mutex_);
    for (;;) {
      switch (choose(writer)) {
        case Task::kDone: return;
        case Task::kWait: lock.wait(changed_); continue;
        case Task::kRead: {
          reading_ = true;
          Slot& slot = slotOf(read_);
          lock.unlock();
          std::string why;
          RowSource::Result result;
          if (!unlessOutOfMemory(&why, [&] {
                result = source_.next(slot.rows, &slot.run, &why);
                return true;
              }))
            result = RowSource::Result::kFailed;
          lock.lock();
          reading_ = false;
          if (result == RowSource::Result::kRun) {
            assert(slot.run.count > 0 && slot.run.number == rowsRead_);
            rowsRead_ += slot.run.count;
            slot.formatted = false;
            ++read_;
          } else if (result == RowSource::Result::kEnd) {
            sourceEnded_ = true;
          } else {
            fail(RowsFailure::kSource, why);
          }
          break;
        }
        case Task::kFormat: {
          Slot& slot = slotOf(formatTaken_++);
          lock.unlock();
          std::string why;
          const bool formatted = unlessOutOfMemory(&why, [&] {
            formatter_.format(slot.run, slot.text);
            return true;
          });
          lock.lock();
          if (formatted)
            slot.formatted = true;
          else
            fail(RowsFailure::kFormat, why);
          break;
        }
        case Task::kWrite: {
          Slot& slot = slotOf(written_);
          lock.unlock();
          std::string why;
          const bool ok = slot.text.writeTo(file_, &why);
          if (ok) reportProgress(progress_, slot.run);
          lock.lock();
          if (ok) {
            rowsWritten_ = slot.run.number + slot.run.count;
            slot.formatted = false;
            ++written_;
          } else {
            fail(RowsFailure::kWrite, why);
          }
          break;
        }
      }
      changed_.notify_all();
    }
  }

  // The first failure stops everyone.
  void fail(RowsFailure failure, const std::string& why) REQUIRES(mutex_) {
    if (failure_ != RowsFailure::kNone) return;
    failure_ = failure;
    error_ = why;
  }

  AtomicOutputFile& file_;
  RowSource& source_;
  const RowFormatter& formatter_;
  const ProgressCallback& progress_;
  std::vector<Slot> slots_;  // each slot's buffers: see the ring's rules in the header
  std::vector<std::thread> helpers_;

  Mutex mutex_;
  std::condition_variable changed_;        // any counter or flag below changed
  size_t read_ GUARDED_BY(mutex_) = 0;     // runs read
  size_t formatTaken_ GUARDED_BY(mutex_) = 0;  // runs taken for formatting
  size_t written_ GUARDED_BY(mutex_) = 0;  // runs written
  size_t rowsRead_ GUARDED_BY(mutex_) = 0;
  size_t rowsWritten_ GUARDED_BY(mutex_) = 0;
  bool reading_ GUARDED_BY(mutex_) = false;      // a thread holds the reading role
  bool sourceEnded_ GUARDED_BY(mutex_) = false;  // the source has no more runs
  RowsFailure failure_ GUARDED_BY(mutex_) = RowsFailure::kNone;
  std::string error_ GUARDED_BY(mutex_);
};

}  // namespace

RowSource::Result StoredRows::next(RowStore&, RowRun* run, std::string*) {
  if (at_ >= rows_.size()) return Result::kEnd;
  *run = RowRun{&rows_, at_, std::min(blockRows_, rows_.size() - at_), at_};
  at_ += run->count;
  return Result::kRun;
}

RowsFailure writeRows(AtomicOutputFile& file, RowSource& source, const RowFormatter& formatter,
                      const ProgressCallback& progress, const PipelineTuning& tuning,
                      size_t* rows, std::string* err) {
  int helpers = tuning.helpers;
  if (helpers < 0)
    helpers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1, kMostHelpers);
  *rows = 0;
  RowsFailure failure;
  {
    Pipeline pipeline(file, source, formatter, progress, tuning.runsInFlight);
    pipeline.startHelpers(helpers, tuning.seams);
    failure = pipeline.run(rows, err);
  }
  if (failure != RowsFailure::kNone) return failure;
  if (progress) progress(static_cast<int32_t>(*rows));
  static constexpr std::string_view kEnd = "-1,0\r\nEOD\r\n";
  return file.write(kEnd.data(), kEnd.size(), err) ? RowsFailure::kNone : RowsFailure::kWrite;
}

}  // namespace quorvel
