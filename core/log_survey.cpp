#include "log_survey.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "content_hash.h"
#include "line_counter.h"
#include "log_traces.h"
#include "out_of_memory.h"
#include "row_format.h"
#include "row_shares.h"
#include "trace_scanner.h"
#include "traced_part.h"

namespace quorvel {

namespace {

// The start time, looked for in the first rows: the reader reads lines as rows until it is
// known.
class StartTimeSearch {
 public:
  StartTimeSearch(LogReader& reader, LogData& log) : reader_(reader), log_(log) {}
  bool known() const { return known_; }
  // Reads the next bytes of the file until the start time is known.
  void feed(const char* bytes, size_t size, int32_t* startTimeMs) {
    for (size_t fed = 0; !known_ && fed < size; fed += kFeedPiece) {
      reader_.feed(bytes + fed, std::min(kFeedPiece, size - fed));
      // Only rows that are complete: the line being read stays where it grows.
      if (log_.dataRows.empty()) continue;
      reader_.takeRows(looked_);
      known_ = findStartTime(looked_, startTimeMs);
    }
  }

 private:
  LogReader& reader_;
  LogData& log_;
  RowStore looked_;  // rows taken out of the reader to look for the start time
  bool known_ = false;
};

// A reading that found the log other than it was: false with kLogChanged.
bool changed(LogSurvey* survey, std::string* err) {
  survey->changed = true;
  if (err) *err = kLogChanged;
  return false;
}

// Whether the file is as it was when the survey began, and read to its end (end).
bool unchanged(InputFile& file, const FaultSeams& seams, uint64_t end, LogSurvey* survey,
               std::string* err) {
  FileState now;
  if (!logState(file, seams, &now, err)) return false;
  if (now != survey->file || now.size != end) return changed(survey, err);
  return true;
}

bool stopped(const std::atomic<bool>* stop, std::string* err) {
  if (!stop || !stop->load(std::memory_order_relaxed)) return false;
  if (err) *err = kStopped;
  return true;
}

// The survey without traces: every byte hashed, the lines counted, the rows read only until
// the start time is known.
bool countLog(InputFile& file, LogData& log, size_t readBlock, const FaultSeams& seams,
              LogSurvey* survey, std::string* err, const std::atomic<bool>* stop,
              const std::function<void(uint64_t bytesRead)>& progress) {
  LogReader reader(log);
  StartTimeSearch start(reader, log);
  LineCounter counter;
  ContentHash hash;
  std::string block(std::max<size_t>(readBlock, 1), '\0');
  uint64_t at = 0;
  for (;;) {
    if (stopped(stop, err)) return false;
    size_t got = 0;
    if (!readLogBlock(file, at, block.data(), block.size(), &got, seams, err)) return false;
    if (got == 0) break;
    at += got;
    hash.add(block.data(), got);
    counter.feed(block.data(), got);
    start.feed(block.data(), got, &survey->startTimeMs);
    if (progress) progress(at);
  }
  reader.finish();
  log.dataRows = RowStore();
  const uint64_t lines = counter.lines();
  const uint64_t before = reader.linesBeforeRows();
  survey->rows = log.headerFound && lines > before ? static_cast<size_t>(lines - before) : 0;
  survey->contentHash = hash.value();
  return unchanged(file, seams, at, survey, err);
}

// Joins to traces (of the rows up to limit) the pieces that follow them, in the order of their
// rows: each read up to and including the next one's first byte (the first beginning at
// limit), the last to the file's end; survey->rows gets their rows. Their buckets that fall
// across two of the whole trace's are read again, into block. False with *err where a read
// fails, stop is set, or the pieces are not the log's rows as one reading reads them
// (kLogChanged, survey->changed).
bool joinPieces(InputFile& file, const FaultSeams& seams, const std::atomic<bool>* stop,
                std::string& block, uint64_t limit, std::vector<const TracedPiece*>& pieces,
                LogTraces& traces, LogSurvey* survey, std::string* err) {
  std::sort(pieces.begin(), pieces.end(),
            [](const TracedPiece* a, const TracedPiece* b) { return a->from < b->from; });
  if (pieces.empty() || pieces.front()->from != limit) return changed(survey, err);
  for (size_t i = 0; i + 1 < pieces.size(); ++i)
    if (pieces[i]->end != pieces[i + 1]->from + 1) return changed(survey, err);
  for (const TracedPiece* piece : pieces) {
    auto bytes = [&](uint64_t from, uint64_t to, TraceScanner& again, std::string* why,
                     bool* changed) {
      for (uint64_t on = piece->from + from; on < piece->from + to;) {
        if (stopped(stop, why)) return false;
        size_t got = 0;
        const auto want =
            static_cast<size_t>(std::min<uint64_t>(block.size(), piece->from + to - on));
        if (!readLogBlock(file, on, block.data(), want, &got, seams, why)) return false;
        if (got == 0) {
          if (changed) *changed = true;
          if (why) *why = kLogChanged;
          return false;
        }
        again.feed(block.data(), got);
        on += got;
      }
      return true;
    };
    if (!joinPart(traces, piece->traces, piece->starts, piece->end - piece->from, bytes, err,
                  &survey->changed))
      return false;
    survey->rows += static_cast<size_t>(piece->rows);
  }
  return true;
}

// The survey with traces (the window's own reading, which no export follows and so needs no
// hash): the reader finds the header, then a trace scanner reads the rows and counts them. A
// large log's rows are cut in two (traceCut): a second thread traces the latter part, and
// whichever thread is done first takes rows from the other (row_shares.h).
bool traceLog(InputFile& file, LogData& log, size_t readBlock, const FaultSeams& seams,
              LogSurvey* survey, std::string* err, const std::atomic<bool>* stop, LogTraces& traces,
              const std::function<void(uint64_t bytesRead)>& progress) {
  LogReader reader(log);
  StartTimeSearch start(reader, log);
  std::optional<TraceScanner> scanner;
  // This thread is reader 0: until the log is cut in two, its range has no limit. With a part
  // on the other thread it reads up to and including the first byte of the range after its
  // own: the line before it is known to be a row, the next range's first line is dropped here.
  RowShares shares;
  TracedPart part;
  bool split = false;
  uint64_t rowsStart = 0;
  std::string block(std::max<size_t>(readBlock, 1), '\0');
  uint64_t at = 0;
  for (;;) {
    if (stopped(stop, err)) return false;
    const size_t want = shares.claim(0, at, block.size());
    if (want == 0) break;
    size_t got = 0;
    if (!readLogBlock(file, at, block.data(), want, &got, seams, err)) return false;
    if (got == 0) break;
    const char* bytes = block.data();
    size_t left = got;
    if (!log.headerFound) {
      const size_t used = reader.feedToHeader(bytes, left);
      bytes += used;
      left -= used;
      if (log.headerFound) {
        startTraces(traces, log.fieldCount);
        scanner.emplace(traces);
        rowsStart = at + used;
        const uint64_t cut = traceCut(file, rowsStart, survey->file.size, traces, seams);
        // The cut must lie past this block, which this thread reads whole.
        if (cut > at + got) {
          shares.start(0, at + want, cut);
          split = part.start(file, shares, cut, survey->file.size, survey->file.size - rowsStart,
                             log.fieldCount, traces, readBlock, seams, stop, nullptr);
          if (!split) shares.start(0, at + want, RowShares::kToTheEnd);
        }
      }
    }
    at += got;
    if (scanner) scanner->feed(bytes, left);
    start.feed(bytes, left, &survey->startTimeMs);
    if (progress) progress(at + part.bytesTraced());
  }
  reader.finish();
  log.dataRows = RowStore();
  uint64_t end = at;
  if (scanner) {
    scanner->finish();
    survey->rows = static_cast<size_t>(scanner->rows());
  }
  if (split) {
    // The file ended before this thread's range did: it changed.
    const uint64_t limit = shares.limit(0);
    if (at != limit + 1) return changed(survey, err);
    // Then rows taken from the other thread, while it has enough left.
    std::vector<TracedPiece> taken;
    std::atomic<uint64_t> takenBytes{0};
    auto stopping = [&] { return stop && stop->load(std::memory_order_relaxed); };
    uint64_t from = 0;
    while (takeRows(file, shares, 0, survey->file.size, traces.shareFrom, seams, &from)) {
      taken.emplace_back();
      if (!tracePiece(file, shares, 0, from, survey->file.size, survey->file.size - rowsStart,
                      log.fieldCount, traces, block, seams, stopping, &takenBytes, &taken.back(),
                      err))
        return false;
      if (progress) progress(at + part.bytesTraced() + takenBytes);
    }
    if (!part.finish(err)) return false;
    std::vector<const TracedPiece*> pieces;
    for (const TracedPiece& piece : part.pieces()) pieces.push_back(&piece);
    for (const TracedPiece& piece : taken) pieces.push_back(&piece);
    if (!joinPieces(file, seams, stop, block, limit, pieces, traces, survey, err)) return false;
    end = pieces.back()->end;
  }
  return unchanged(file, seams, end, survey, err);
}

}  // namespace

bool surveyLog(InputFile& file, LogData& log, size_t readBlock, const FaultSeams& seams,
               LogSurvey* survey, std::string* err, const std::atomic<bool>* stop,
               LogTraces* traces, const std::function<void(uint64_t bytesRead)>& progress) {
  return unlessOutOfMemory(err, [&] {
    *survey = LogSurvey();
    if (!logState(file, seams, &survey->file, err)) return false;
    if (traces) return traceLog(file, log, readBlock, seams, survey, err, stop, *traces, progress);
    return countLog(file, log, readBlock, seams, survey, err, stop, progress);
  });
}

}  // namespace quorvel
