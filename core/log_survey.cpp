#include "log_survey.h"

#include <algorithm>
#include <optional>

#include "line_counter.h"
#include "content_hash.h"
#include "log_traces.h"
#include "out_of_memory.h"
#include "row_format.h"
#include "trace_scanner.h"

namespace quorvel {

bool surveyLog(InputFile& file, LogData& log, size_t readBlock, const FaultSeams& seams,
               LogSurvey* survey, std::string* err, const std::atomic<bool>* stop,
               LogTraces* traces, const std::function<void(uint64_t bytesRead)>& progress) {
  return unlessOutOfMemory(err, [&] {
    *survey = LogSurvey();
    if (!logState(file, seams, &survey->file, err)) return false;
    LogReader reader(log);
    RowStore looked;  // rows taken out of the reader to look for the start time
    bool startKnown = false;
    // Without traces: every byte hashed, the lines counted, and the rows read only until the
    // start time is known. With them (the window's own reading, which never writes an export
    // and so needs no hash): the rows read once the header is known by a scanner of their own,
    // which also counts them.
    LineCounter counter;
    ContentHash hash;
    std::optional<TraceScanner> scanner;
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
      const char* bytes = block.data();
      size_t left = got;
      if (traces) {
        if (!log.headerFound) {
          const size_t used = reader.feedToHeader(bytes, left);
          bytes += used;
          left -= used;
          if (log.headerFound) {
            startTraces(*traces, log.fieldCount);
            scanner.emplace(*traces);
          }
        }
        if (scanner) scanner->feed(bytes, left);
      } else {
        hash.add(bytes, left);
        counter.feed(bytes, left);
      }
      // Until the start time is known the lines are read as rows as well.
      for (size_t fed = 0; !startKnown && fed < left; fed += kFeedPiece) {
        reader.feed(bytes + fed, std::min(kFeedPiece, left - fed));
        // Only rows that are complete: the line being read stays where it grows.
        if (log.dataRows.empty()) continue;
        reader.takeRows(looked);
        startKnown = findStartTime(looked, &survey->startTimeMs);
      }
      if (progress) progress(at);
    }
    reader.finish();
    log.dataRows = RowStore();
    if (scanner) {
      scanner->finish();
      survey->rows = static_cast<size_t>(scanner->rows());
    } else if (traces) {
      survey->rows = 0;  // no header: no rows, and no channel to trace
    } else {
      const uint64_t lines = counter.lines();
      const uint64_t before = reader.linesBeforeRows();
      survey->rows = log.headerFound && lines > before ? static_cast<size_t>(lines - before) : 0;
      survey->contentHash = hash.value();
    }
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
