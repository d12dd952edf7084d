#include "row_pipeline.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "atomic_output_file.h"
#include "dif_syntax.h"
#include "log_reader.h"
#include "program_environment.h"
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

// What a step run outside the lock may throw, turned into a failure without allocating (the
// words are found on the calling thread, where the failure is reported).
enum class Thrown { kNothing, kMemory, kOther };

// Runs step (which returns whether it succeeded, with *why otherwise). Anything it throws is
// caught: *thrown says what, and the step counts as failed.
template <typename Step>
bool guarded(Thrown* thrown, Step&& step) noexcept {
  *thrown = Thrown::kNothing;
  try {
    return step();
  } catch (const std::bad_alloc&) {
    *thrown = Thrown::kMemory;
  } catch (const std::length_error&) {
    *thrown = Thrown::kMemory;
  } catch (...) {
    *thrown = Thrown::kOther;
  }
  return false;
}

// The words for what a guarded step threw.
const char* thrownWords(Thrown thrown) {
  return thrown == Thrown::kMemory ? kNotEnoughMemory : kUnexpectedError;
}

// The ring and its threads. The owner of its helpers: whichever way the calling thread leaves
// (return or exception), the destructor stops the run, wakes every helper and joins it.
class Pipeline {
 public:
  Pipeline(AtomicOutputFile& file, RowSource& source, const RowFormatter& formatter,
           const ProgressCallback& progress, size_t slots, const std::atomic<bool>* stop)
      : file_(file),
        source_(source),
        formatter_(formatter),
        progress_(progress),
        stop_(stop),
        slots_(std::max<size_t>(slots, 1)),
        formatted_(slots_.size(), false) {}

  ~Pipeline() {
    {
      MutexLock lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
  }

  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // Starts up to count helpers; those the system refuses are done without.
  void startHelpers(int count, const FaultSeams& seams) {
    Thrown thrown;
    if (!guarded(&thrown, [&] {
          helpers_.reserve(static_cast<size_t>(count));
          return true;
        }))
      return;  // no room to keep them: no helper
    for (int i = 0; i < count; ++i) {
      std::thread helper;
      if (!startThread(
              &helper, [this] { work(/*writer=*/false); }, seams, nullptr))
        break;
      helpers_.push_back(std::move(helper));  // reserved: never throws
    }
  }

  // The calling thread's part: writes every run in order (and reads and formats what no
  // helper does), then waits for the helpers.
  RowsFailure run(size_t* rows, std::string* err) {
    work(/*writer=*/true);
    for (std::thread& helper : helpers_) helper.join();
    helpers_.clear();
    MutexLock lock(mutex_);
    *rows = rowsWritten_;
    if (failure_ != RowsFailure::kNone && err) {
      *err = thrown_ == Thrown::kNothing ? error_ : std::string(thrownWords(thrown_));
    }
    return failure_;
  }

 private:
  struct Slot {
    RowStore rows;       // the source may fill it with the run's rows
    RowRun run;          // the run read into this slot
    FormattedRows text;  // the run's tuples
  };
  enum class Task { kWrite, kFormat, kRead, kWait, kDone };

  Slot& slotOf(size_t run) { return slots_[run % slots_.size()]; }
  size_t indexOf(size_t run) const { return run % slots_.size(); }

  Task choose(bool writer) REQUIRES(mutex_) {
    assert(written_ <= formatTaken_ && formatTaken_ <= read_ && read_ <= written_ + slots_.size());
    if (stop_ && stop_->load(std::memory_order_relaxed))
      fail(RowsFailure::kSource, Thrown::kNothing, kStopped);
    if (failure_ != RowsFailure::kNone || stopping_) return Task::kDone;
    const bool canWrite = written_ < formatTaken_ && formatted_[indexOf(written_)];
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

  // Every step that runs outside the lock is guarded: nothing thrown leaves work(), so a
  // helper never ends the program and the lock is always held again after a step.
  void work(bool writer) {
    MutexLock lock(mutex_);
    for (;;) {
      switch (choose(writer)) {
        case Task::kDone:
          // The others look again: where this thread was the one to see a stop, one of them
          // may have gone to wait just before it and would wait for ever.
          changed_.notify_all();
          return;
        case Task::kWait:
          lock.wait(changed_);
          continue;
        case Task::kRead: {
          reading_ = true;
          const size_t index = indexOf(read_);
          Slot& slot = slots_[index];
          lock.unlock();
          std::string why;
          Thrown thrown;
          RowSource::Result result = RowSource::Result::kFailed;
          guarded(&thrown, [&] {
            result = source_.next(slot.rows, &slot.run, &why);
            return true;
          });
          if (thrown != Thrown::kNothing) result = RowSource::Result::kFailed;
          lock.lock();
          assert(reading_);
          reading_ = false;
          if (result == RowSource::Result::kRun) {
            assert(slot.run.count > 0 && slot.run.number == rowsRead_);
            rowsRead_ += slot.run.count;
            formatted_[index] = false;
            ++read_;
          } else if (result == RowSource::Result::kEnd) {
            sourceEnded_ = true;
          } else {
            fail(RowsFailure::kSource, thrown, why);
          }
          break;
        }
        case Task::kFormat: {
          const size_t index = indexOf(formatTaken_++);
          Slot& slot = slots_[index];
          lock.unlock();
          Thrown thrown;
          const bool formatted = guarded(&thrown, [&] {
            formatter_.format(slot.run, slot.text);
            return true;
          });
          lock.lock();
          assert(!formatted_[index]);
          if (formatted)
            formatted_[index] = true;
          else
            fail(RowsFailure::kFormat, thrown, {});
          break;
        }
        case Task::kWrite: {
          const size_t index = indexOf(written_);
          Slot& slot = slots_[index];
          lock.unlock();
          std::string why;
          Thrown thrown;
          const bool ok = guarded(&thrown, [&] {
            if (!slot.text.writeTo(file_, &why)) return false;
            reportProgress(progress_, slot.run);
            return true;
          });
          lock.lock();
          if (ok) {
            rowsWritten_ = slot.run.number + slot.run.count;
            formatted_[index] = false;
            ++written_;
          } else {
            // A write that failed is the file's; what a progress call threw is the run's.
            fail(thrown == Thrown::kNothing ? RowsFailure::kWrite : RowsFailure::kFormat, thrown,
                 why);
          }
          break;
        }
      }
      changed_.notify_all();
    }
  }

  // The first failure stops everyone. Never throws: where its words cannot be kept, the
  // failure is still recorded and run() names it.
  void fail(RowsFailure failure, Thrown thrown, const std::string& why) REQUIRES(mutex_) {
    if (failure_ != RowsFailure::kNone) return;
    failure_ = failure;
    thrown_ = thrown;
    if (thrown != Thrown::kNothing) return;
    try {
      error_ = why;
    } catch (...) {
      thrown_ = Thrown::kMemory;
    }
  }

  AtomicOutputFile& file_;
  RowSource& source_;
  const RowFormatter& formatter_;
  const ProgressCallback& progress_;
  const std::atomic<bool>* const stop_;  // set from outside: the run ends
  std::vector<Slot> slots_;              // each slot's buffers: see the ring's rules in the header
  std::vector<std::thread> helpers_;     // the calling thread's alone

  Mutex mutex_;
  std::condition_variable changed_;                 // any counter or flag below changed
  std::vector<bool> formatted_ GUARDED_BY(mutex_);  // per slot: its run's tuples are ready
  size_t read_ GUARDED_BY(mutex_) = 0;              // runs read
  size_t formatTaken_ GUARDED_BY(mutex_) = 0;       // runs taken for formatting
  size_t written_ GUARDED_BY(mutex_) = 0;           // runs written
  size_t rowsRead_ GUARDED_BY(mutex_) = 0;
  size_t rowsWritten_ GUARDED_BY(mutex_) = 0;
  bool reading_ GUARDED_BY(mutex_) = false;      // a thread holds the reading role
  bool sourceEnded_ GUARDED_BY(mutex_) = false;  // the source has no more runs
  bool stopping_ GUARDED_BY(mutex_) = false;     // the owner is leaving: every thread stops
  RowsFailure failure_ GUARDED_BY(mutex_) = RowsFailure::kNone;
  Thrown thrown_ GUARDED_BY(mutex_) = Thrown::kNothing;  // what the failed step threw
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
                      const ProgressCallback& progress, const PipelineTuning& tuning, size_t* rows,
                      std::string* err) {
  int helpers = tuning.helpers;
  // Under a cap on the address space, every helper's stack takes 8 MiB the rows' buffers may
  // need, so that a larger cap that let one more helper start failed where a smaller one had
  // converted (on a machine of four hardware threads or more): there the calling thread does
  // it all, and whether memory is enough no longer depends on the machine.
  if (helpers < 0)
    helpers = addressSpaceIsLimited()
                  ? 0
                  : std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1,
                               kMostHelpers);
  *rows = 0;
  RowsFailure failure;
  {
    Pipeline pipeline(file, source, formatter, progress, tuning.runsInFlight, tuning.stop);
    pipeline.startHelpers(helpers, tuning.seams);
    failure = pipeline.run(rows, err);
  }
  if (failure != RowsFailure::kNone) return failure;
  // The last progress call, guarded as every other one is: what it throws fails the rows.
  Thrown thrown;
  if (progress && !guarded(&thrown, [&] {
        progress(static_cast<int32_t>(*rows));
        return true;
      })) {
    if (err) *err = thrownWords(thrown);
    return RowsFailure::kFormat;
  }
  return file.write(kDifEndOfData.data(), kDifEndOfData.size(), err) ? RowsFailure::kNone
                                                                     : RowsFailure::kWrite;
}

}  // namespace quorvel
