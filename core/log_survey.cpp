#include "log_survey.h"

#include <algorithm>
#include <optional>

#include "content_hash.h"
#include "line_counter.h"
#include "log_traces.h"
#include "out_of_memory.h"
#include "row_format.h"
#include "trace_scanner.h"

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

// The survey with traces (the window's own reading, which no export follows and so needs no
// hash): the reader finds the header, then a trace scanner reads the rows and counts them.
bool traceLog(InputFile& file, LogData& log, size_t readBlock, const FaultSeams& seams,
              LogSurvey* survey, std::string* err, const std::atomic<bool>* stop, LogTraces& traces,
              const std::function<void(uint64_t bytesRead)>& progress) {
  LogReader reader(log);
  StartTimeSearch start(reader, log);
  std::optional<TraceScanner> scanner;
  std::string block(std::max<size_t>(readBlock, 1), '\0');
  uint64_t at = 0;
  for (;;) {
    if (stopped(stop, err)) return false;
    size_t got = 0;
    if (!readLogBlock(file, at, block.data(), block.size(), &got, seams, err)) return false;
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
      }
    }
    at += got;
    if (scanner) scanner->feed(bytes, left);
    start.feed(bytes, left, &survey->startTimeMs);
    if (progress) progress(at);
  }
  reader.finish();
  log.dataRows = RowStore();
  if (scanner) {
    scanner->finish();
    survey->rows = static_cast<size_t>(scanner->rows());
  }
  return unchanged(file, seams, at, survey, err);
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
