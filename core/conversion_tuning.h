// How convertLogFile and surveyLogFile share out their work, and the fault seams that make
// each failure happen: for tests and benchmarks. The bytes never depend on it.
#pragma once

#include <cstdint>
#include <string>

#include "channel_table.h"
#include "fault_seams.h"
#include "log_rows.h"
#include "row_pipeline.h"

namespace quorvel {

// conversion.h's, which includes this header's users, not this header.
struct ConversionRequest;
struct ConversionResult;
struct OpenedLog;

struct ConversionTuning {
  uint64_t streamFrom = 4 << 20;  // logs of at least this many bytes are read twice, not held
  LogRowsTuning rows;             // how such a log is read and cut into runs
  PipelineTuning pipeline;        // how many threads format and read ahead
  FaultSeams seams;               // thread starts, reads and file states that fail or lie
};

// convertLogFile (conversion.h) with this tuning.
ConversionResult convertLogFile(const ConversionRequest& request, const ConversionTuning& tuning);

// surveyLogFile (conversion.h) with these seams.
bool surveyLogFile(const std::string& logPath, const ChannelTable& table, OpenedLog* opened,
                   std::string* err, const FaultSeams& seams);

}  // namespace quorvel
