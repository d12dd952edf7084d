#include "traced_part.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <new>

#include "failure_words.h"
#include "input_file.h"
#include "line_ends.h"
#include "log_reader.h"
#include "threads.h"
#include "trace_scanner.h"

namespace quorvel {

namespace {

// Both threads trace rows alike, so the part begins at half of the rows (the reading thread's
// header, start time and join are a few milliseconds; moving the cut by a few per cent either
// way measured no better on two cores).
constexpr uint64_t kCutShareInThousandths = 500;
constexpr size_t kCutWindow = 64 << 10;
constexpr uint64_t kNarrowRow = 32;  // bytes

}  // namespace

uint64_t traceCut(InputFile& file, uint64_t rowsStart, uint64_t size, const LogTraces& traces,
                  const FaultSeams& seams) {
  if (size <= rowsStart || size - rowsStart < traces.splitFrom) return 0;
  return lineStartAfter(file, rowsStart + (size - rowsStart) / 1000 * kCutShareInThousandths,
                        seams);
}

uint64_t lineStartAfter(InputFile& file, uint64_t from, const FaultSeams& seams) {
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

bool joinPart(LogTraces& traces, const LogTraces& part, const BucketStarts& starts,
              uint64_t partEnd, const PartBytes& bytes, std::string* err, bool* changed) {
  assert(part.channels.size() == traces.channels.size());
  if (traces.channels.empty()) return true;
  const ChannelTrace& first = part.channels[0];
  const uint64_t partRows = first.rows();
  const uint64_t width = first.rowsPerBucket();
  const size_t buckets = first.buckets().size();
  for (size_t i = 0; i < buckets; ++i) {
    const uint64_t rows = std::min<uint64_t>(width, partRows - i * width);
    if (rows <= traces.channels[0].room()) {
      // Within one of the whole trace's buckets: taken whole, as if row by row.
      for (size_t c = 0; c < traces.channels.size(); ++c) {
        const TraceBucket& bucket = part.channels[c].buckets()[i];
        traces.channels[c].addRows(static_cast<size_t>(rows), bucket.numbers, bucket.low,
                                   bucket.high);
      }
      continue;
    }
    // Across two: its rows read again, and the first byte after them, which tells that its
    // last line is a row (past the part's last bucket the file ends: its last line is none).
    const uint64_t from = starts.start(i, width);
    const uint64_t to = i + 1 < buckets ? starts.start(i + 1, width) + 1 : partEnd;
    TraceScanner scanner(traces);
    if (!bytes(from, to, scanner, err, changed)) return false;
    scanner.finish();
    if (scanner.rows() != rows) {  // not the bytes the part was traced from
      if (changed) *changed = true;
      if (err) *err = kLogChanged;
      return false;
    }
  }
  return true;
}

bool takeRows(InputFile& file, RowShares& shares, int reader, uint64_t size, uint64_t least,
              const FaultSeams& seams, uint64_t* from) {
  uint64_t unclaimed = 0;
  uint64_t limit = 0;
  shares.unclaimed(reader, &unclaimed, &limit);
  limit = std::min(limit, size);
  if (limit <= unclaimed || limit - unclaimed < std::max<uint64_t>(least, 1)) return false;
  const uint64_t at = lineStartAfter(file, unclaimed + (limit - unclaimed) / 2, seams);
  // The other reader may have claimed past at meanwhile: then take() refuses it.
  if (at == 0 || at >= limit || !shares.take(reader, at)) return false;
  *from = at;
  return true;
}

bool tracePiece(InputFile& file, RowShares& shares, int reader, uint64_t from, uint64_t size,
                uint64_t rowsBytes, int fieldCount, const LogTraces& like, std::string& block,
                const FaultSeams& seams, const std::function<bool()>& stopped,
                std::atomic<uint64_t>* traced, TracedPiece* piece, std::string* err) {
  // As many buckets as its share of the rows calls for, kPartBucketsPerBucket times like's for
  // half of them: a part bucket then holds about as many rows whatever the piece's length, and
  // a short piece's traces are small.
  const uint64_t most = std::max<uint64_t>(like.buckets, 1) * kPartBucketsPerBucket;
  const uint64_t limit = std::min(shares.limit(reader), size);
  const uint64_t bytes = limit > from ? limit - from : 0;
  const double share =
      rowsBytes > 0 ? static_cast<double>(bytes) / static_cast<double>(rowsBytes) : 1;
  const auto buckets = static_cast<size_t>(
      std::clamp<uint64_t>(static_cast<uint64_t>(share * 2 * static_cast<double>(most)),
                           std::max<uint64_t>(like.buckets, 2), most));
  // The buckets start as wide as rows of kNarrowRow bytes would fill them: the trace then
  // skips the many short runs and merges of narrow buckets (a few per cent of the reading).
  // Wider rows leave its buckets wider than they need be, which costs a little more reading
  // again at the join.
  const auto width =
      static_cast<size_t>(std::bit_floor(std::max<uint64_t>(bytes / (kNarrowRow * buckets), 1)));
  piece->from = from;
  piece->traces = LogTraces(buckets);
  startTraces(piece->traces, fieldCount, width);
  piece->starts = BucketStarts(buckets);
  TraceScanner scanner(piece->traces, true, &piece->starts);
  uint64_t at = from;
  for (;;) {
    if (stopped()) {
      if (err) *err = kStopped;
      return false;
    }
    const size_t want = shares.claim(reader, at, std::max<size_t>(block.size(), 1));
    if (want == 0) break;  // up to and including the next range's first byte
    size_t got = 0;
    if (!readLogBlock(file, at, block.data(), want, &got, seams, err)) return false;
    if (got == 0) break;
    scanner.feed(block.data(), got);
    at += got;
    if (traced) traced->fetch_add(got, std::memory_order_relaxed);
  }
  scanner.finish();
  piece->rows = scanner.rows();
  piece->end = at;
  return true;
}

TracedPart::~TracedPart() {
  if (!thread_.joinable()) return;
  abandon_.store(true, std::memory_order_relaxed);
  thread_.join();
}

bool TracedPart::start(InputFile& file, RowShares& shares, uint64_t cut, uint64_t size,
                       uint64_t rowsBytes, int fieldCount, const LogTraces& like, size_t readBlock,
                       const FaultSeams& seams, const std::atomic<bool>* stop, std::string* err) {
  shares.start(1, cut, RowShares::kToTheEnd);
  // The thread's own copy of like's numbers: like's traces go on being written meanwhile.
  LogTraces shape(like.buckets);
  shape.splitFrom = like.splitFrom;
  shape.shareFrom = like.shareFrom;
  return startThread(
      &thread_,
      [this, &file, &shares, cut, size, rowsBytes, fieldCount, shape, readBlock, &seams, stop] {
        run(file, shares, cut, size, rowsBytes, fieldCount, shape, readBlock, seams, stop);
      },
      seams, err);
}

void TracedPart::run(InputFile& file, RowShares& shares, uint64_t cut, uint64_t size,
                     uint64_t rowsBytes, int fieldCount, const LogTraces& like, size_t readBlock,
                     const FaultSeams& seams, const std::atomic<bool>* stop) {
  auto stopped = [&] {
    return abandon_.load(std::memory_order_relaxed) ||
           (stop && stop->load(std::memory_order_relaxed));
  };
  try {
    std::string block(std::max<size_t>(readBlock, 1), '\0');
    uint64_t from = cut;
    do {
      pieces_.emplace_back();
      if (!tracePiece(file, shares, 1, from, size, rowsBytes, fieldCount, like, block, seams,
                      stopped, &bytesTraced_, &pieces_.back(), &err_))
        return;
    } while (takeRows(file, shares, 1, size, like.shareFrom, seams, &from));
    ok_ = true;
  } catch (const std::bad_alloc&) {
    err_ = kNotEnoughMemory;
  } catch (...) {
    err_ = kUnexpectedError;
  }
}

bool TracedPart::finish(std::string* err) {
  if (thread_.joinable()) thread_.join();
  if (!ok_ && err) *err = err_;
  return ok_;
}

}  // namespace quorvel
