// The DIF export in the "LMTR" layout: header, thirteen descriptor tuples, one tuple per data
// row, end marker. UTF-8 without a byte-order mark, CR LF after every line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "atomic_output_file.h"
#include "channel_table.h"
#include "file_identity.h"
#include "failure_words.h"
#include "row_pipeline.h"
#include "row_store.h"

namespace quorvel {

// Length of the TUPLES header item's text.
inline constexpr int kColumnPatternLength = 97;

// The label, the label and "(unit)" for the time column, or the label and " (unit)"; the
// label alone when label and unit are equal.
std::string columnTitle(const ChannelSettings& channel, bool isTimeColumn);

// How writeExportFile ended.
enum class ExportOutcome {
  kWritten,       // the export is in place
  kRowsFailed,    // the rows could not be had: the source's reason, or "not enough memory"
                  // (running out is a failure of the log's conversion, not of the export's file)
  kNotCommitted,  // beforeCommit said no: the export was complete but is not kept
  kMiscounted,    // rows gave other than rowCount rows, so the head's count is wrong: the
                  // log changed (*err kLogChanged), the export is not kept
  kFailed,        // the export could not be written: *err says why, *action (where asked
                  // for) what was being done with it (failure_words.h)
};

// Writes the export of the log at logPath to exportPath: the head for rowCount data rows from
// entries 0 to fieldCount - 1 of the channel table (labels already derived), then the rows
// that rows gives, times written against startTimeMs (tuning says how many threads share the
// work; the bytes are the same for any number), then moves the file into place once
// beforeCommit (may be empty) agrees. The file is written under a temporary name, so any
// failure leaves an earlier export untouched and nothing behind. Refused: a fieldCount above
// the table's ten entries, an exportPath that is the log itself. Rows given other than
// rowCount end as kMiscounted. progress is called on the calling thread. A
// destination that is a folder or any other file that is not a regular one fails at once
// (kFailed, "is a folder", "is not a regular file"). access is the log's (exportAccess): the
// export gets no read or write bit the log lacks and is the caller's, or its log owner's where
// it replaces a file of theirs (atomic_output_file.h).
// On kFailed, *err is the reason alone ("the file is read-only", "would replace the log
// itself") and *action (may be null) what was being done: the front ends say it in their words.
ExportOutcome writeExportFile(const std::string& logPath, const std::string& exportPath,
                              const ChannelTable& channelTable, int32_t fieldCount, size_t rowCount,
                              int32_t startTimeMs, RowSource& rows,
                              const ProgressCallback& progress, const PipelineTuning& tuning,
                              const std::function<bool()>& beforeCommit, const OutputAccess& access,
                              std::string* err, ExportAction* action = nullptr);

// writeExportFile for the rows in memory, with their start time: the window's export and a
// small log's.
ExportOutcome writeStoredExport(const std::string& logPath, const std::string& exportPath,
                                const ChannelTable& channelTable, int32_t fieldCount,
                                const RowStore& dataRows, const ProgressCallback& progress,
                                std::string* err, const PipelineTuning& tuning = {},
                                const OutputAccess& access = {}, ExportAction* action = nullptr);

// writeStoredExport: true when the export is in place; false with *err on failure.
bool writeExport(const std::string& logPath, const std::string& exportPath,
                 const ChannelTable& channelTable, int32_t fieldCount, const RowStore& dataRows,
                 const ProgressCallback& progress, std::string* err,
                 const PipelineTuning& tuning = {});

// What an export of the log in state log may be: no more readable than the log, and the
// caller's unless it replaces a file of the log's owner.
OutputAccess exportAccess(const FileState& log);

// Whether an export may be written at exportPath as far as can be told before anything is
// read: false with *err (kIsAFolder, kNotAFile) and *action (kCreate; may be null) where a
// folder, a FIFO, a socket or a device stands.
bool exportDestinationUsable(const std::string& exportPath, std::string* err,
                             ExportAction* action = nullptr);

}  // namespace quorvel
