// The steps that the window and the command-line converter share, so that both write the
// same bytes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "dif_export.h"
#include "fault_seams.h"
#include "log_rows.h"
#include "program_state.h"
#include "row_pipeline.h"

namespace quorvel {

// How often a log that changes while it is read is read again before it is given up.
inline constexpr int kReadAttempts = 3;

// The window's first look at the log at state.logPath: opens it, reads it once as the
// converter's first reading does (log_survey.h) and closes it, keeping no rows: the header to
// state.log (dataRows stays empty), the channel names to state.channelTable, the data rows'
// number to state.logRows. Memory: one read block and the longest line, whatever the log's
// size. A log that changes while it is read is read again (kReadAttempts in all), with the
// channel table as it was before. Returns false with *err (the reason; kLogChanged; "not
// enough memory") when it cannot be read.
bool surveyLogFile(ProgramState& state, std::string* err, const FaultSeams* seams = nullptr);

// Called by convertLogFile once the log's header has been read (fieldCount, headerLine and
// the channel names are in state) and before anything is written: applies what the export
// should follow (settings, state.exportPath). Called again, with the table as it was before,
// when the log changed and is read again. Returns false with *err to convert nothing.
using PrepareExport = std::function<bool(ProgramState& state, std::string* err)>;

// Progress of a conversion: rows written so far, and the rows the log holds.
using ConversionProgress = std::function<void(int32_t rowsWritten, size_t rowsExpected)>;

// Which step of convertLogFile failed.
enum class ConversionFailure {
  kNone,     // the export was written
  kLog,      // the log could not be opened, read or converted; running out of memory too
             // (*err about state.logPath)
  kPrepare,  // prepare refused (its *err)
  kExport,   // the export could not be written (*err about state.exportPath)
  kStopped,  // tuning.stop was set: nothing written, an earlier export as it was (kStopped)
};

// How convertLogFile shares out its work; the bytes never depend on it.
struct ConversionTuning {
  uint64_t streamFrom = 4 << 20;  // logs of at least this many bytes are read twice, not held
  LogRowsTuning rows;             // how such a log is read and cut into runs
  PipelineTuning pipeline;        // how many threads format and read ahead
  FaultSeams seams;               // for tests: thread starts and reads that fail
  // Set from another thread (may be null; the window's close): the conversion ends at the
  // next block or run with kStopped, its export abandoned.
  const std::atomic<bool>* stop = nullptr;
};

// The one route of every conversion, quorvel-convert's and the window's "Convert": reads the
// log at state.logPath and writes its export.
//
// A small log is read whole first. A large one is counted, then streamed: a first reading
// (log_survey) finds the header, the start time and the number of rows, prepare runs, the
// export's head is written; a second reading (log_rows) hands the rows on in runs to be
// formatted and written in order (row_pipeline), so that only a few runs are in memory at a
// time and state.log.dataRows stays empty. The export is kept only when the second reading
// gave the header and exactly the rows counted and the file's state is unchanged at the end;
// otherwise everything starts over from the first reading, up to kReadAttempts times, then
// fails with kLogChanged. Nothing is left behind on failure, and an earlier export stays as
// it was; state.exportPath is set (beside the log) when prepare leaves it empty. A destination
// that is a folder (state.exportPath, or beside the log when empty) fails before the log is
// read. Never throws: running out of memory anywhere is kLog "not enough memory", and once
// the export is committed nothing can fail.
ConversionFailure convertLogFile(ProgramState& state, const PrepareExport& prepare,
                                 const ConversionProgress& progress, std::string* err,
                                 const ConversionTuning& tuning = {});

}  // namespace quorvel
