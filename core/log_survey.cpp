#include "log_survey.h"

#include <algorithm>

#include "line_counter.h"
#include "content_hash.h"
#include "log_traces.h"
#include "out_of_memory.h"
#include "row_format.h"

namespace quorvel {

namespace {

// Hands rows, just read, to the traces (made at the first rows).
void traceRows(const RowStore& rows, const LogData& log, LogTraces& traces) {
  if (traces.channels.empty()) startTraces(traces, log.fieldCount);
  RowStore::Reader reader(rows);
  while (reader.row() < rows.size()) traceRow(reader.next(), traces);
}

}  // namespace

bool surveyLog(InputFile& file, LogData& log, size_t readBlock, const FaultSeams& seams,
               LogSurvey* survey, std::string* err, const std::atomic<bool>* stop,
               LogTraces* traces, const std::function<void(uint64_t bytesRead)>& progress) {
  return unlessOutOfMemory(err, [&] {
    *survey = LogSurvey();
    if (!logState(file, seams, &survey->file, err)) return false;
    LogReader reader(log);
    LineCounter counter;
    RowStore looked;  // rows taken out of the reader to look for the start time
    bool startKnown = false;
    ContentHash hash;
    std::string block(std::max<size_t>(readBlock, 1), '\0');
    uint64_t at = 0;
    for (;;) {
      size_t got = 0;
      if (stop && stop->load(std::memory_order_relaxed)) {
        if (err) *err = kStopped;
        return false;
      }
      if (!readLogBlock(file, at, block.data(), block.size(), &got, seams, err)) return false;
      if (got == 0) break;
      at += got;
      hash.add(block.data(), got);
      counter.feed(block.data(), got);
      // Until the start time is known the lines are read as rows; from then on, counting
      // them is enough, unless the rows are traced.
      for (size_t fed = 0; (traces || !startKnown) && fed < got; fed += kFeedPiece) {
        reader.feed(block.data() + fed, std::min(kFeedPiece, got - fed));
        // Only rows that are complete: the line being read stays where it grows.
        if (log.dataRows.empty()) continue;
        reader.takeRows(looked);
        if (!startKnown) startKnown = findStartTime(looked, &survey->startTimeMs);
        if (traces) traceRows(looked, log, *traces);
      }
      if (progress) progress(at);
    }
    if (traces || !startKnown) reader.finish();
    if (traces && !log.dataRows.empty()) {
      reader.takeRows(looked);
      traceRows(looked, log, *traces);
    }
    // A header without data rows still has its channels, each with an empty trace.
    if (traces && log.headerFound && traces->channels.empty()) startTraces(*traces, log.fieldCount);
    log.dataRows = RowStore();
    const uint64_t lines = counter.lines();
    const uint64_t before = reader.linesBeforeRows();
    survey->rows = log.headerFound && lines > before ? static_cast<size_t>(lines - before) : 0;
    survey->contentHash = hash.value();
    FileState now;
    if (!logState(file, seams, &now, err)) return false;
    if (now != survey->file || now.size != at) {
      survey->changed = true;
      if (err) *err = kLogChanged;
      return false;
    }
    return true;
  });
}

}  // namespace quorvel
