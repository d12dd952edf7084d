// The one route of every conversion, quorvel-convert's and the window's "Convert", and the
// window's first look at a log: explicit requests in, results out.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "channel_table.h"
#include "failure_words.h"
#include "log_data.h"
#include "log_traces.h"

namespace quorvel {

// How often a log that changes while it is read is read again before it is given up.
inline constexpr int kReadAttempts = 3;

// What the window learns of a log by opening it: its header (dataRows stays empty), the
// channel table with the header's names, and the number of its data rows.
struct OpenedLog {
  LogData header;
  ChannelTable channelTable{};
  size_t rows = 0;
  LogTraces traces{0};  // traceLogFile's; no channels from surveyLogFile
};

// The window's first look at the log at logPath: opens it, reads it once as the converter's
// first reading does (log_survey.h) and closes it, keeping no rows. *opened gets the header,
// table with the header's names put into it, and the rows' number. Memory: one read block and
// the longest line, whatever the log's size. A log that changes while it is read is read
// again (kReadAttempts in all). Returns false with *err (the reason; kLogChanged; "not enough
// memory"; what is not a log: log_check.h) when it cannot be read; *opened is then untouched.
bool surveyLogFile(const std::string& logPath, const ChannelTable& table, OpenedLog* opened,
                   std::string* err);

// The window's reading of a log for its traces: surveyLogFile's, with every channel of the
// header traced (log_traces.h) in at most traceBuckets buckets each, into opened->traces (their
// rows are the data rows counted). Memory: surveyLogFile's and the traces'. stop (may be null;
// set from another thread) ends it at the next block with false and kStopped.
// progress (may be empty) is called on the reading's thread after each block with the bytes
// read so far and the file's size when the reading began.
bool traceLogFile(const std::string& logPath, const ChannelTable& table, size_t traceBuckets,
                  const std::atomic<bool>* stop, OpenedLog* opened, std::string* err,
                  const std::function<void(uint64_t bytesRead, uint64_t size)>& progress = {});

// The window's very first look at a log, before anything is counted: opens it and reads only
// until its header line is complete (the whole log when it has none, or the line after the
// header never comes), keeping no rows. *opened gets the header and table with the header's
// names put into it; rows stays 0 (traceLogFile counts them). Memory: one read block and the
// header line. Returns false with *err when the log cannot be opened or read, or is not a log
// (log_check.h); *opened is then untouched.
bool readLogHeader(const std::string& logPath, const ChannelTable& table, OpenedLog* opened,
                   std::string* err);

// Called once the log's header has been read and before anything is written, with the header
// (headerLine, fieldCount, headerFound; dataRows may be empty), the request's table (with the
// header's names in it, unless nameFromHeader is false), and the export's path. May change the
// table (the settings for these channels) and the path. Called again, from the request's table and
// path, when the log changed and is read again. Returns false with *err to convert nothing.
using PrepareExport = std::function<bool(const LogData& header, ChannelTable* table,
                                         std::string* exportPath, std::string* err)>;

// Progress of a conversion: rows written so far, and the rows the log holds. Called on the
// converting thread.
using ConversionProgress = std::function<void(int32_t rowsWritten, size_t rowsExpected)>;

// What to convert.
struct ConversionRequest {
  std::string logPath;
  std::string exportPath;       // empty: beside the log (exportPathFor)
  ChannelTable channelTable{};  // the header's names are put into it before prepare, unless:
  bool nameFromHeader = true;   // false: the table's names are the caller's own (the window's)
  PrepareExport prepare;        // may be empty
  ConversionProgress progress;  // may be empty
  // May be null. Set from another thread (the window's close): the conversion ends at the
  // next block or run with kStopped, its export abandoned.
  const std::atomic<bool>* stop = nullptr;
};

// Which step of convertLogFile failed.
enum class ConversionFailure {
  kNone,     // the export was written
  kLog,      // the log could not be opened, read or converted; running out of memory too
             // (error is about the log)
  kPrepare,  // prepare refused (its words)
  kExport,   // the export could not be written (error is about exportPath)
  kStopped,  // stop was set: nothing written, an earlier export as it was (kStopped)
};

struct ConversionResult {
  ConversionFailure failure = ConversionFailure::kLog;
  std::string error;       // why, unless failure is kNone: the reason alone (failure_words.h)
  std::string exportPath;  // the export written, or the one that could not be (may be empty
                           // when the log failed before prepare)
  size_t rows = 0;         // the data rows the export holds (kNone only)
  // For kExport: what was being done with the export's file (kRefuse: error is said of the
  // export itself). Each front end makes its own sentence of exportPath, this and error.
  ExportAction exportAction = ExportAction::kRefuse;
};

// Reads the log at request.logPath and writes its export.
//
// A small log is read whole first. A large one is counted, then streamed: a first reading
// (log_survey) finds the header, the start time and the number of rows, prepare runs, the
// export's head is written; a second reading (log_rows) hands the rows on in runs to be
// formatted and written in order (row_pipeline), so that only a few runs are in memory at a
// time. The export is kept only when the second reading gave the header and exactly the rows
// counted and the file's state (size, time, a hash of its bytes, the start time) is unchanged
// at the end; otherwise everything starts over from the first reading, up to kReadAttempts
// times, then fails with kLogChanged. What is not a log (no header line, or one naming no
// channel: log_check.h) fails with kLog and its words before prepare; nothing is written. Nothing
// is left behind on failure, and an earlier export stays as it was. A destination that is a folder
// fails before the log is read. Never throws: running out of memory anywhere is kLog "not enough
// memory", and once the export is committed nothing can fail.
ConversionResult convertLogFile(const ConversionRequest& request);

}  // namespace quorvel
