#include "conversion.h"

#include <algorithm>
#include <new>

#include "conversion_tuning.h"
#include "dif_export.h"

#include "file_identity.h"
#include "input_file.h"
#include "log_check.h"
#include "log_header.h"
#include "log_reader.h"
#include "log_survey.h"
#include "out_of_memory.h"
#include "paths.h"

namespace quorvel {

namespace {

// A conversion under way: the request's log, and what its reading and prepare made of it.
struct Work {
  std::string logPath;
  std::string exportPath;
  ChannelTable channelTable{};
  LogData log;
  ExportAction exportAction = ExportAction::kRefuse;  // what failed with the export's file
  size_t rows = 0;                                    // the rows of the export written
};

// The table a conversion starts from once the log's header is read: the request's, with the
// header's names put into it unless the request's names are to stay.
ChannelTable startingTable(const ConversionRequest& request, const LogData& header) {
  ChannelTable table = request.channelTable;
  if (request.nameFromHeader) nameChannelsFromHeader(header, table);
  return table;
}

// Prepare on what was read, then the labels and the export's path beside the log when none
// was chosen.
bool prepareExport(const PrepareExport& prepare, Work& work, std::string* err) {
  if (prepare && !prepare(work.log, &work.channelTable, &work.exportPath, err)) return false;
  deriveLabels(work.channelTable, work.log.fieldCount);
  if (work.exportPath.empty()) work.exportPath = exportPathFor(work.logPath);
  return true;
}

ProgressCallback rowsProgress(const ConversionProgress& progress, size_t expected) {
  if (!progress) return {};
  return [&progress, expected](int32_t written) { progress(written, expected); };
}

// The pipeline's tuning with the conversion's fault seams.
PipelineTuning pipelineTuning(const ConversionTuning& tuning, const std::atomic<bool>* stop) {
  PipelineTuning pipeline = tuning.pipeline;
  pipeline.seams = tuning.seams;
  pipeline.stop = stop;
  return pipeline;
}

// Whether what was read of the open log (its header) is a log's; false with *err saying why
// not (log_check.h), from the file's first bytes.
bool checkIsALog(InputFile& file, const LogData& header, std::string* err) {
  if (isALog(header)) return true;
  std::string start(4096, '\0');
  size_t got = 0;
  if (!file.readAt(0, start.data(), start.size(), &got, nullptr)) got = 0;
  start.resize(got);
  if (err) *err = notALogReason(header, start);
  return false;
}

// Running out of memory fails the log's conversion.
ConversionFailure outOfMemoryIn(std::string* err) {
  if (err) *err = kNotEnoughMemory;
  return ConversionFailure::kLog;
}

// Reads the opened log whole into work.log, again while its state at the end differs from its
// state at the start.
bool readWhole(InputFile& file, Work& work, const FaultSeams& seams, std::string* err) {
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    FileState start, end;
    if (!logState(file, seams, &start, err)) return false;
    work.log = LogData();
    if (!readLog(file, work.log, err, &seams)) return false;
    if (!logState(file, seams, &end, err)) return false;
    if (end == start) return true;
  }
  work.log = LogData();
  if (err) *err = kLogChanged;
  return false;
}

// What an export's outcome means for the conversion: running out of memory and rows that
// could not be had are the log's failures, a file that could not be written the export's.
ConversionFailure conversionFailureOf(ExportOutcome outcome) {
  switch (outcome) {
    case ExportOutcome::kWritten:
      return ConversionFailure::kNone;
    case ExportOutcome::kRowsFailed:
    case ExportOutcome::kNotCommitted:
    case ExportOutcome::kMiscounted:
      return ConversionFailure::kLog;
    case ExportOutcome::kFailed:
      break;
  }
  return ConversionFailure::kExport;
}

// A small log read whole, then exported from memory.
ConversionFailure convertWhole(Work& work, InputFile& file, const ConversionRequest& request,
                               const ConversionTuning& tuning, std::string* err) {
  if (!readWhole(file, work, tuning.seams, err)) return ConversionFailure::kLog;
  if (!checkIsALog(file, work.log, err)) return ConversionFailure::kLog;
  work.channelTable = startingTable(request, work.log);
  FileState log;  // the export is no more readable than its log
  if (!file.state(&log, err)) return ConversionFailure::kLog;
  file.close();
  if (!prepareExport(request.prepare, work, err)) return ConversionFailure::kPrepare;
  work.rows = work.log.dataRows.size();
  return conversionFailureOf(writeStoredExport(
      work.logPath, work.exportPath, work.channelTable, work.log.fieldCount, work.log.dataRows,
      rowsProgress(request.progress, work.log.dataRows.size()), err,
      pipelineTuning(tuning, request.stop), exportAccess(log), &work.exportAction));
}

// Count, then stream (see convertLogFile), from the start again while the log changes.
ConversionFailure convertCounted(Work& work, InputFile& file, const ConversionRequest& request,
                                 const ConversionTuning& tuning, std::string* err) {
  const PipelineTuning pipeline = pipelineTuning(tuning, request.stop);
  const std::string initialExportPath = work.exportPath;
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    work.log = LogData();
    work.exportPath = initialExportPath;
    LogSurvey survey;
    if (!surveyLog(file, work.log, tuning.rows.readBlock, tuning.seams, &survey, err,
                   request.stop)) {
      if (survey.changed) continue;
      return ConversionFailure::kLog;
    }
    if (!checkIsALog(file, work.log, err)) return ConversionFailure::kLog;
    work.channelTable = startingTable(request, work.log);
    if (!prepareExport(request.prepare, work, err)) return ConversionFailure::kPrepare;
    LogRows rows(file, work.log, survey, tuning.rows, tuning.seams, request.stop);
    // Kept only when the file is still as the survey found it.
    auto unchanged = [&] {
      FileState now;
      return logState(file, tuning.seams, &now, nullptr) && now == survey.file;
    };
    std::string why;
    switch (writeExportFile(work.logPath, work.exportPath, work.channelTable, work.log.fieldCount,
                            survey.rows, survey.startTimeMs, rows,
                            rowsProgress(request.progress, survey.rows), pipeline, unchanged,
                            exportAccess(survey.file), &why, &work.exportAction)) {
      case ExportOutcome::kWritten:
        work.rows = survey.rows;
        return ConversionFailure::kNone;
      case ExportOutcome::kNotCommitted:
      case ExportOutcome::kMiscounted:
        continue;
      case ExportOutcome::kRowsFailed:
        if (rows.changed()) continue;
        if (err) *err = why;
        return ConversionFailure::kLog;
      case ExportOutcome::kFailed:
        if (err) *err = why;
        return conversionFailureOf(ExportOutcome::kFailed);
    }
  }
  if (err) *err = kLogChanged;
  return ConversionFailure::kLog;
}

}  // namespace

namespace {

// surveyLogFile's reading, with traces in traceBuckets buckets where that is not 0.
bool surveyOrTrace(const std::string& logPath, const ChannelTable& table, size_t traceBuckets,
                   const std::atomic<bool>* stop, OpenedLog* opened, std::string* err,
                   const FaultSeams& seams,
                   const std::function<void(uint64_t bytesRead, uint64_t size)>& progress) {
  return unlessOutOfMemory(err, [&] {
    InputFile file;
    if (!openLog(logPath, &file, err)) return false;
    uint64_t size = 0;
    if (progress && !file.size(&size, nullptr)) size = 0;
    std::function<void(uint64_t)> readProgress;
    if (progress) readProgress = [&](uint64_t bytesRead) { progress(bytesRead, size); };
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
      OpenedLog read;
      read.channelTable = table;
      read.traces = LogTraces(traceBuckets);
      LogSurvey survey;
      if (surveyLog(file, read.header, LogRowsTuning().readBlock, seams, &survey, err, stop,
                    traceBuckets > 0 ? &read.traces : nullptr, readProgress)) {
        if (!checkIsALog(file, read.header, err)) return false;
        nameChannelsFromHeader(read.header, read.channelTable);
        read.rows = survey.rows;
        *opened = std::move(read);
        return true;
      }
      if (!survey.changed) return false;
    }
    if (err) *err = kLogChanged;
    return false;
  });
}

}  // namespace

bool surveyLogFile(const std::string& logPath, const ChannelTable& table, OpenedLog* opened,
                   std::string* err, const FaultSeams& seams) {
  return surveyOrTrace(logPath, table, 0, nullptr, opened, err, seams, {});
}

bool surveyLogFile(const std::string& logPath, const ChannelTable& table, OpenedLog* opened,
                   std::string* err) {
  return surveyLogFile(logPath, table, opened, err, FaultSeams());
}

bool traceLogFile(const std::string& logPath, const ChannelTable& table, size_t traceBuckets,
                  const std::atomic<bool>* stop, OpenedLog* opened, std::string* err,
                  const std::function<void(uint64_t bytesRead, uint64_t size)>& progress) {
  return surveyOrTrace(logPath, table, std::max<size_t>(traceBuckets, 1), stop, opened, err,
                       FaultSeams(), progress);
}

bool readLogHeader(const std::string& logPath, const ChannelTable& table, OpenedLog* opened,
                   std::string* err) {
  return unlessOutOfMemory(err, [&] {
    InputFile file;
    if (!openLog(logPath, &file, err)) return false;
    OpenedLog read;
    read.channelTable = table;
    LogReader reader(read.header);
    std::string block(64 << 10, '\0');
    uint64_t at = 0;
    const FaultSeams seams;
    while (!read.header.headerFound) {
      size_t got = 0;
      if (!readLogBlock(file, at, block.data(), block.size(), &got, seams, err)) return false;
      if (got == 0) {
        reader.finish();
        break;
      }
      at += got;
      // In pieces, so that no more than a piece's rows follow the header (lines before it are
      // not kept); none is kept in the end.
      for (size_t fed = 0; fed < got && !read.header.headerFound; fed += kFeedPiece)
        reader.feed(block.data() + fed, std::min(kFeedPiece, got - fed));
    }
    read.header.dataRows = RowStore();
    if (!checkIsALog(file, read.header, err)) return false;
    nameChannelsFromHeader(read.header, read.channelTable);
    *opened = std::move(read);
    return true;
  });
}

ConversionResult convertLogFile(const ConversionRequest& request, const ConversionTuning& tuning) {
  ConversionResult result;
  Work work;
  auto finish = [&](ConversionFailure failure) {
    result.failure = failure;
    result.exportPath = std::move(work.exportPath);  // a move: nothing after the commit allocates
    result.exportAction = work.exportAction;
    result.rows = failure == ConversionFailure::kNone ? work.rows : 0;
    // Whatever failed once a stop was asked for failed because of it.
    if (failure != ConversionFailure::kNone && request.stop && request.stop->load()) {
      result.failure = ConversionFailure::kStopped;
      try {
        result.error = kStopped;
      } catch (const std::bad_alloc&) {
        // The failure itself says it; the words were only the former reason's.
      }
    }
    return std::move(result);
  };
  ConversionFailure failure = ConversionFailure::kLog;
  try {
    work.logPath = request.logPath;
    work.exportPath =
        request.exportPath.empty() ? exportPathFor(request.logPath) : request.exportPath;
    // A destination that cannot be written is known before the log is read.
    if (!exportDestinationUsable(work.exportPath, &result.error, &work.exportAction))
      return finish(ConversionFailure::kExport);
    InputFile file;
    if (!openLog(work.logPath, &file, &result.error)) return finish(ConversionFailure::kLog);
    uint64_t size = 0;
    if (file.size(&size, nullptr) && size >= tuning.streamFrom)
      failure = convertCounted(work, file, request, tuning, &result.error);
    else
      failure = convertWhole(work, file, request, tuning, &result.error);
  } catch (const std::bad_alloc&) {
    // Only before the export is committed: nothing after the commit allocates.
    return finish(outOfMemoryIn(&result.error));
  } catch (const std::length_error&) {
    return finish(outOfMemoryIn(&result.error));
  } catch (...) {
    // Only a caller's callback (prepare, progress) throws anything else: it fails the log.
    try {
      result.error = kUnexpectedError;
    } catch (const std::bad_alloc&) {
      // The failure itself says it.
    }
    return finish(ConversionFailure::kLog);
  }
  if (failure == ConversionFailure::kNone) result.error.clear();
  return finish(failure);
}

ConversionResult convertLogFile(const ConversionRequest& request) {
  return convertLogFile(request, ConversionTuning());
}

}  // namespace quorvel
