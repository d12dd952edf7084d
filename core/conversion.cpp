#include "conversion.h"

#include <new>

#include "file_identity.h"
#include "input_file.h"
#include "log_survey.h"
#include "out_of_memory.h"
#include "paths.h"

namespace quorvel {

namespace {

void setExportPath(ProgramState& state) {
  if (state.exportPath.empty()) state.exportPath = exportPathFor(state.logPath);
}

ProgressCallback rowsProgress(const ConversionProgress& progress, size_t expected) {
  if (!progress) return {};
  return [&progress, expected](int32_t written) { progress(written, expected); };
}

// The pipeline's tuning with the conversion's fault seams.
PipelineTuning pipelineTuning(const ConversionTuning& tuning) {
  PipelineTuning pipeline = tuning.pipeline;
  pipeline.seams = tuning.seams;
  pipeline.stop = tuning.stop;
  return pipeline;
}

// Running out of memory fails the log's conversion.
ConversionFailure outOfMemoryIn(std::string* err) {
  if (err) *err = kNotEnoughMemory;
  return ConversionFailure::kLog;
}

// Reads the opened log whole into state, again (from the channel table as it was) while its
// state at the end differs from its state at the start.
bool readWhole(InputFile& file, ProgramState& state, const FaultSeams* seams, std::string* err) {
  const ChannelTable before = state.channelTable;
  const FaultSeams none;
  const FaultSeams& active = seams ? *seams : none;
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    FileState start, end;
    if (!logState(file, active, &start, err)) return false;
    state.log = LogData();
    state.channelTable = before;
    if (!readLog(file, state.log, state.channelTable, err, seams)) return false;
    if (!logState(file, active, &end, err)) return false;
    if (end == start) {
      state.logRows = state.log.dataRows.size();
      return true;
    }
  }
  state.log = LogData();
  if (err) *err = kLogChanged;
  return false;
}

// What an export's outcome means for the conversion: running out of memory and rows that
// could not be had are the log's failures, a file that could not be written the export's.
ConversionFailure conversionFailureOf(ExportOutcome outcome) {
  switch (outcome) {
    case ExportOutcome::kWritten: return ConversionFailure::kNone;
    case ExportOutcome::kRowsFailed:
    case ExportOutcome::kNotCommitted: return ConversionFailure::kLog;
    case ExportOutcome::kFailed: break;
  }
  return ConversionFailure::kExport;
}

// The log read whole, then exported from memory: the window's way.
ConversionFailure convertWhole(ProgramState& state, InputFile& file, const PrepareExport& prepare,
                               const ConversionProgress& progress,
                               const ConversionTuning& tuning, std::string* err) {
  if (!readWhole(file, state, &tuning.seams, err)) return ConversionFailure::kLog;
  file.close();
  if (prepare && !prepare(state, err)) return ConversionFailure::kPrepare;
  deriveLabels(state.channelTable, state.log.fieldCount);
  setExportPath(state);
  return conversionFailureOf(writeStoredExport(
      state.logPath, state.exportPath, state.channelTable, state.log.fieldCount,
      state.log.dataRows, rowsProgress(progress, state.log.dataRows.size()), err,
      pipelineTuning(tuning)));
}

// Count, then stream (see convertLogFile), from the start again while the log changes.
ConversionFailure convertCounted(ProgramState& state, InputFile& file,
                                 const PrepareExport& prepare, const ConversionProgress& progress,
                                 const ConversionTuning& tuning, std::string* err) {
  const ChannelTable initialTable = state.channelTable;
  const std::string initialExportPath = state.exportPath;
  const PipelineTuning pipeline = pipelineTuning(tuning);
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    state.channelTable = initialTable;
    state.log = LogData();
    state.exportPath = initialExportPath;
    LogSurvey survey;
    if (!surveyLog(file, state.log, state.channelTable, tuning.rows.readBlock, tuning.seams,
                   &survey, err, tuning.stop)) {
      if (survey.changed) continue;
      return ConversionFailure::kLog;
    }
    if (prepare && !prepare(state, err)) return ConversionFailure::kPrepare;
    deriveLabels(state.channelTable, state.log.fieldCount);
    setExportPath(state);
    LogRows rows(file, state.log, survey, tuning.rows, tuning.seams, tuning.stop);
    // Kept only when the file is still as the survey found it.
    auto unchanged = [&] {
      FileState now;
      return logState(file, tuning.seams, &now, nullptr) && now == survey.file;
    };
    std::string why;
    switch (writeExportFile(state.logPath, state.exportPath, state.channelTable,
                            state.log.fieldCount, survey.rows, survey.startTimeMs, rows,
                            rowsProgress(progress, survey.rows), pipeline, unchanged, &why)) {
      case ExportOutcome::kWritten:
        return ConversionFailure::kNone;
      case ExportOutcome::kNotCommitted:
        continue;
      case ExportOutcome::kRowsFailed:
        if (rows.changed() || why == kLogChanged) continue;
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

bool surveyLogFile(ProgramState& state, std::string* err, const FaultSeams* seams) {
  return unlessOutOfMemory(err, [&] {
    InputFile file;
    if (!openLog(state.logPath, &file, err)) return false;
    const ChannelTable before = state.channelTable;
    const FaultSeams none;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
      state.log = LogData();
      state.channelTable = before;
      LogSurvey survey;
      if (surveyLog(file, state.log, state.channelTable, LogRowsTuning().readBlock,
                    seams ? *seams : none, &survey, err)) {
        state.logRows = survey.rows;
        return true;
      }
      if (!survey.changed) return false;
    }
    state.log = LogData();
    state.channelTable = before;
    if (err) *err = kLogChanged;
    return false;
  });
}

ConversionFailure convertLogFile(ProgramState& state, const PrepareExport& prepare,
                                 const ConversionProgress& progress, std::string* err,
                                 const ConversionTuning& tuning) {
  ConversionFailure failure = ConversionFailure::kLog;
  try {
    // A destination that cannot be written is known before the log is read.
    if (!exportDestinationUsable(
            state.exportPath.empty() ? exportPathFor(state.logPath) : state.exportPath, err))
      return ConversionFailure::kExport;
    InputFile file;
    if (!openLog(state.logPath, &file, err)) return ConversionFailure::kLog;
    uint64_t size = 0;
    if (file.size(&size, nullptr) && size >= tuning.streamFrom)
      failure = convertCounted(state, file, prepare, progress, tuning, err);
    else
      failure = convertWhole(state, file, prepare, progress, tuning, err);
  } catch (const std::bad_alloc&) {
    // Only before the export is committed: nothing after the commit allocates.
    return outOfMemoryIn(err);
  } catch (const std::length_error&) {
    return outOfMemoryIn(err);
  }
  // Whatever failed once a stop was asked for failed because of it.
  if (failure != ConversionFailure::kNone && tuning.stop && tuning.stop->load()) {
    if (err) *err = kStopped;
    return ConversionFailure::kStopped;
  }
  return failure;
}

}  // namespace quorvel
