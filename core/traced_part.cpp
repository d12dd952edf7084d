#include "traced_part.h"

#include <algorithm>
#include <new>

#include "failure_words.h"
#include "input_file.h"
#include "line_counter.h"
#include "line_ends.h"
#include "log_reader.h"
#include "threads.h"
#include "trace_scanner.h"

namespace quorvel {

namespace {

// Counting the rows before the part (its reading included) costs about a fifth of tracing
// them: where the cut falls at this share of the rows, both threads end at about the same
// time (measured on the window's benchmark log).
constexpr uint64_t kCutShareInThousandths = 560;
constexpr size_t kCutWindow = 64 << 10;

}  // namespace

uint64_t traceCut(InputFile& file, uint64_t rowsStart, uint64_t size, const LogTraces& traces,
                  const FaultSeams& seams) {
  if (size <= rowsStart || size - rowsStart < traces.splitFrom) return 0;
  const uint64_t from = rowsStart + (size - rowsStart) / 1000 * kCutShareInThousandths;
  std::string window(kCutWindow, '\0');
  size_t got = 0;
  if (!readLogBlock(file, from, window.data(), window.size(), &got, seams, nullptr)) return 0;
  // The first line end whose CR LF, if it is one, and a further byte are within the window.
  for (size_t i = 0; i + 2 < got; ++i) {
    if (!isLineEnd(window[i])) continue;
    return from +
           static_cast<uint64_t>(afterLineEnd(&window[i], window.data() + got) - window.data());
  }
  return 0;
}

TracedPart::~TracedPart() {
  if (!thread_.joinable()) return;
  abandon_.store(true, std::memory_order_relaxed);
  thread_.join();
}

bool TracedPart::start(InputFile& file, uint64_t rowsStart, uint64_t cut, int fieldCount,
                       const LogTraces& like, size_t readBlock, const FaultSeams& seams,
                       const std::atomic<bool>* stop, std::string* err) {
  traces_ = LogTraces(like.buckets);
  return startThread(
      &thread_,
      [this, &file, rowsStart, cut, fieldCount, readBlock, &seams, stop] {
        run(file, rowsStart, cut, fieldCount, readBlock, seams, stop);
      },
      seams, err);
}

void TracedPart::run(InputFile& file, uint64_t rowsStart, uint64_t cut, int fieldCount,
                     size_t readBlock, const FaultSeams& seams, const std::atomic<bool>* stop) {
  auto stopped = [&] {
    return abandon_.load(std::memory_order_relaxed) ||
           (stop && stop->load(std::memory_order_relaxed));
  };
  try {
    std::string block(std::max<size_t>(readBlock, 1), '\0');
    // The rows before the part: every line there is followed by a further byte (the part's
    // first), so each line end is a row.
    LineCounter counter;
    for (uint64_t at = rowsStart; at < cut;) {
      if (stopped()) {
        err_ = kStopped;
        return;
      }
      size_t got = 0;
      const auto want = static_cast<size_t>(std::min<uint64_t>(block.size(), cut - at));
      if (!readLogBlock(file, at, block.data(), want, &got, seams, &err_)) return;
      if (got == 0) {  // the file is shorter than when the cut was chosen
        changed_ = true;
        err_ = kLogChanged;
        return;
      }
      counter.feed(block.data(), got);
      at += got;
    }
    rowsBefore_ = counter.ends();
    startTraces(traces_, fieldCount, rowsBefore_);
    TraceScanner scanner(traces_);
    uint64_t at = cut;
    for (;;) {
      if (stopped()) {
        err_ = kStopped;
        return;
      }
      size_t got = 0;
      if (!readLogBlock(file, at, block.data(), block.size(), &got, seams, &err_)) return;
      if (got == 0) break;
      scanner.feed(block.data(), got);
      at += got;
      bytesTraced_.store(at - cut, std::memory_order_relaxed);
    }
    scanner.finish();
    rows_ = scanner.rows();
    end_ = at;
    ok_ = true;
  } catch (const std::bad_alloc&) {
    err_ = kNotEnoughMemory;
  } catch (...) {
    err_ = kUnexpectedError;
  }
}

bool TracedPart::finish(std::string* err, bool* changed) {
  if (thread_.joinable()) thread_.join();
  if (!ok_) {
    if (err) *err = err_;
    if (changed) *changed = changed_;
  }
  return ok_;
}

}  // namespace quorvel
