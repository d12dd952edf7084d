#include "dif_export.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "atomic_output_file.h"
#include "dif_syntax.h"
#include "error_text.h"
#include "file_identity.h"
#include "folders.h"
#include "log_reader.h"
#include "numbers.h"
#include "one_line.h"
#include "out_of_memory.h"

namespace quorvel {

namespace {

// Collects DIF items as text.
class DifWriter {
 public:
  explicit DifWriter(std::string& out) : out_(out) {}

  void append(std::string_view text) { out_.append(text); }
  void line(std::string_view text) {
    append(text);
    append(kDifLineEnd);
  }
  void quotedLine(std::string_view text) {
    append("\"");
    append(text);
    append("\"");
    append(kDifLineEnd);
  }
  void tupleStart() { append(kDifTupleStart); }
  // Names and units are written on one line whatever they hold.
  void textCell(std::string_view text) {
    line("1,0");
    if (text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos)
      quotedLine(text);
    else
      quotedLine(oneLine(text));
  }
  void numberCell(std::string_view value) {
    append(kDifNumberStart);
    append(value);
    append(kDifNumberEnd);
  }
  void headerItem(std::string_view topic, int64_t number, std::string_view text) {
    line(topic);
    std::string numberLine(kDifNumberStart);
    appendInteger(numberLine, number);
    line(numberLine);
    quotedLine(text);
  }

 private:
  std::string& out_;
};

std::vector<int> exportedChannels(const ChannelTable& channelTable, int32_t fieldCount) {
  std::vector<int> channels;
  for (int k = 1; k <= lastChannel(fieldCount); ++k)
    if (channelTable[k].enabled != 0) channels.push_back(k);
  return channels;
}

void writeDescriptorTuples(DifWriter& out, const ChannelTable& channelTable, int32_t fieldCount,
                           const std::vector<int>& channels) {
  const int32_t columns = static_cast<int32_t>(channels.size()) + 1;
  auto emptyTextCells = [&](int count) {
    for (int i = 0; i < count; ++i) out.textCell("");
  };
  out.tupleStart();
  out.textCell("Input Description");
  emptyTextCells(columns - 1);

  out.tupleStart();
  out.textCell("Stochiometric:");
  out.numberCell("0.000000");
  emptyTextCells(columns > 2 ? columns - 2 : 0);

  out.tupleStart();
  out.textCell("From device:");
  for (int k : channels) {
    std::string text = "ZT-2 (Channel 1:";
    appendInteger(text, k - 1);
    text += ')';
    out.textCell(text);
  }
  out.tupleStart();
  out.textCell("Name:");
  for (int k : channels) out.textCell(channelTable[k].label);
  out.tupleStart();
  out.textCell("Unit:");
  for (int k : channels) out.textCell(channelTable[k].unit);
  out.tupleStart();
  out.textCell("Range:");
  for (int k : channels) out.numberCell(channelTable[k].rangeLow);
  out.tupleStart();
  out.textCell("equiv(Sample):");
  for (size_t i = 0; i < channels.size(); ++i) out.numberCell("0");
  out.tupleStart();
  out.textCell("to:");
  for (int k : channels) out.numberCell(channelTable[k].rangeHigh);
  out.tupleStart();
  out.textCell("equiv(Sample):");
  for (int k : channels)
    out.numberCell(parseInteger(channelTable[k].rangeHigh) < 10 ? "1024" : "4096");
  out.tupleStart();
  out.textCell("Color:");
  for (int k : channels) {
    std::string color;
    appendInteger(color, channelTable[k].color);
    out.numberCell(color);
  }
  for (const char* label : {"-END-", "Session 1"}) {
    out.tupleStart();
    out.textCell(label);
    emptyTextCells(static_cast<int>(channels.size()));
  }
  // Column titles; a log without a header line has no columns to name.
  out.tupleStart();
  if (fieldCount >= 1) {
    out.textCell(columnTitle(channelTable[0], true));
    for (int k : channels) out.textCell(columnTitle(channelTable[k], false));
  }
}

// "1", one "2" per further exported column, then "0" up to 97 characters.
std::string columnPattern(int32_t exportColumnCount) {
  std::string pattern = "1";
  for (int32_t i = 1; i < exportColumnCount; ++i) pattern += '2';
  pattern.resize(kColumnPatternLength, '0');
  return pattern;
}

// Whether an export of a log with fieldCount header fields may be written from logPath to
// exportPath. False with *err when fieldCount is above the table's ten entries or when
// exportPath is the log itself.
bool exportAllowed(const std::string& logPath, const std::string& exportPath, int32_t fieldCount,
                   std::string* err) {
  if (fieldCount > kChannelTableSize) {
    if (err) *err = kTooManyFields;
    return false;
  }
  if (exportPath == logPath || isSameFile(exportPath, logPath)) {
    if (err) *err = kReplacesTheLog;
    return false;
  }
  return true;
}

// The export's beginning for a log of rowCount data rows: the four header items and the
// thirteen descriptor tuples. Only the VECTORS number depends on rowCount.
std::string exportHead(const ChannelTable& channelTable, int32_t fieldCount, size_t rowCount) {
  const std::vector<int> channels = exportedChannels(channelTable, fieldCount);
  const int32_t columns = static_cast<int32_t>(channels.size()) + 1;
  std::string head;
  DifWriter out(head);
  out.headerItem("TABLE", 1, "EXCEL");
  out.headerItem("VECTORS", static_cast<int64_t>(rowCount) + 12, "LMTR");
  out.headerItem("TUPLES", columns, columnPattern(columns));
  out.headerItem("DATA", 0, "");
  writeDescriptorTuples(out, channelTable, fieldCount, channels);
  return head;
}

// The row fields of the exported columns: 1 (the time column), then k + 1 for each
// exported channel k.
std::vector<int> exportedFieldNumbers(const ChannelTable& channelTable, int32_t fieldCount) {
  // The time column's field 1, then field k + 1 of each exported channel k.
  std::vector<int> fieldNumbers{1};
  for (int k : exportedChannels(channelTable, fieldCount)) fieldNumbers.push_back(k + 1);
  return fieldNumbers;
}

// The most fields a data row is split into for the export.
int exportRowFields(int32_t fieldCount) { return fieldCount < 1 ? 1 : fieldCount; }

}  // namespace

std::string columnTitle(const ChannelSettings& channel, bool isTimeColumn) {
  if (channel.label == channel.unit) return channel.label;
  return channel.label + (isTimeColumn ? "(" : " (") + channel.unit + ")";
}

ExportOutcome writeExportFile(const std::string& logPath, const std::string& exportPath,
                              const ChannelTable& channelTable, int32_t fieldCount, size_t rowCount,
                              int32_t startTimeMs, RowSource& rows,
                              const ProgressCallback& progress, const PipelineTuning& tuning,
                              const std::function<bool()>& beforeCommit, const OutputAccess& access,
                              std::string* err, ExportAction* action) {
  ExportOutcome outcome = ExportOutcome::kFailed;
  ExportAction doing = ExportAction::kRefuse;
  const bool enoughMemory = unlessOutOfMemory(err, [&] {
    if (!exportAllowed(logPath, exportPath, fieldCount, err)) return true;
    if (!exportDestinationUsable(exportPath, err, &doing)) return true;
    AtomicOutputFile file;  // abandoned on every way out but the commit
    std::string reason;
    auto failed = [&](ExportOutcome how, const std::string& why) {
      outcome = how;
      if (err) *err = why;
      return true;
    };
    doing = ExportAction::kCreate;
    if (tuning.seams.exportCreate && !tuning.seams.exportCreate(exportPath))
      return failed(ExportOutcome::kFailed, kPermissionDenied);
    if (!file.create(exportPath, &reason, access)) return failed(ExportOutcome::kFailed, reason);
    doing = ExportAction::kWrite;
    const std::string head = exportHead(channelTable, fieldCount, rowCount);
    if (!file.write(head.data(), head.size(), &reason))
      return failed(ExportOutcome::kFailed, reason);
    const RowFormatter formatter(exportedFieldNumbers(channelTable, fieldCount),
                                 exportRowFields(fieldCount), startTimeMs);
    size_t written = 0;
    switch (writeRows(file, rows, formatter, progress, tuning, &written, &reason)) {
      case RowsFailure::kNone:
        break;
      case RowsFailure::kSource:
      case RowsFailure::kFormat:
        return failed(ExportOutcome::kRowsFailed, reason);
      case RowsFailure::kWrite:
        return failed(ExportOutcome::kFailed, reason);
    }
    // The VECTORS number promised rowCount rows: an export with others is never kept.
    if (written != rowCount) return failed(ExportOutcome::kMiscounted, kLogChanged);
    if (beforeCommit && !beforeCommit()) {
      outcome = ExportOutcome::kNotCommitted;
      return true;
    }
    doing = ExportAction::kSave;
    if (!file.commit(&reason)) return failed(ExportOutcome::kFailed, reason);
    outcome = ExportOutcome::kWritten;  // from here on nothing may fail
    return true;
  });
  if (action) *action = doing;
  // Memory ran out before the commit (the file was abandoned on the way out).
  if (!enoughMemory) return ExportOutcome::kRowsFailed;
  return outcome;
}

ExportOutcome writeStoredExport(const std::string& logPath, const std::string& exportPath,
                                const ChannelTable& channelTable, int32_t fieldCount,
                                const RowStore& dataRows, const ProgressCallback& progress,
                                std::string* err, const PipelineTuning& tuning,
                                const OutputAccess& access, ExportAction* action) {
  const size_t blockRows = std::max<size_t>(tuning.storedRunRows, 1);
  int32_t startTimeMs = 0;
  findStartTime(dataRows, &startTimeMs);
  PipelineTuning shared = tuning;
  // A log of a block or two is done sooner than threads are started.
  if (shared.helpers < 0 && dataRows.size() < 2 * blockRows) shared.helpers = 0;
  StoredRows rows(dataRows, blockRows);
  return writeExportFile(logPath, exportPath, channelTable, fieldCount, dataRows.size(),
                         startTimeMs, rows, progress, shared, nullptr, access, err, action);
}

bool writeExport(const std::string& logPath, const std::string& exportPath,
                 const ChannelTable& channelTable, int32_t fieldCount, const RowStore& dataRows,
                 const ProgressCallback& progress, std::string* err, const PipelineTuning& tuning) {
  return writeStoredExport(logPath, exportPath, channelTable, fieldCount, dataRows, progress, err,
                           tuning) == ExportOutcome::kWritten;
}

OutputAccess exportAccess(const FileState& log) {
  OutputAccess access;
  access.permissions = log.permissions;
  access.keptOwner = log.owner;
  access.keptGroup = log.group;
  return access;
}

bool exportDestinationUsable(const std::string& exportPath, std::string* err,
                             ExportAction* action) {
  const char* refusal = isFolder(exportPath)        ? kIsAFolder
                        : isSpecialFile(exportPath) ? kNotAFile
                                                    : nullptr;
  if (!refusal) return true;
  if (err) *err = refusal;
  if (action) *action = ExportAction::kCreate;
  return false;
}

}  // namespace quorvel
