// The second reading of a log converted while it is read: its data rows handed on in runs to
// writeRows, checked against what the survey found (log_survey.h), so that rows from a log
// that changed in between never pass as the log's: the same header, exactly the rows counted,
// the same start time and the same bytes (their hash), whatever the file's times say.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "channel_table.h"
#include "content_hash.h"
#include "fault_seams.h"
#include "log_reader.h"
#include "log_survey.h"
#include "row_pipeline.h"

namespace quorvel {

class InputFile;

// How the log is read and cut into runs; the rows handed on never depend on it.
struct LogRowsTuning {
  size_t readBlock = 256 << 10;  // bytes read at a time
  size_t runBytes = 256 << 10;   // a run is handed on once it holds this much text...
  size_t runRows = 4096;         // ...or this many rows
};

class LogRows : public RowSource {
 public:
  // Reads file from its first byte on (readAt). surveyed: the header the survey found
  // (headerFound, headerLine); survey: the rows it counted, the start time and the bytes'
  // hash.
  // stop (may be null; set from another thread) ends the reading at the next block
  // (kStopped).
  LogRows(InputFile& file, const LogData& surveyed, const LogSurvey& survey,
          const LogRowsTuning& tuning, const FaultSeams& seams,
          const std::atomic<bool>* stop = nullptr);
  LogRows(const LogRows&) = delete;
  LogRows& operator=(const LogRows&) = delete;

  // RowSource: runs of at most about tuning.runBytes of text (or one longer row) and
  // tuning.runRows rows, read into buffer. kFailed with *err when a read fails, memory runs
  // out, or the log differs from the survey's (another header, more or fewer rows, another
  // start time, other bytes: then changed() is true and *err is kLogChanged).
  Result next(RowStore& buffer, RowRun* run, std::string* err) override;

  // Whether reading stopped because the log is not the one surveyed.
  bool changed() const { return changed_; }

 private:
  Result fail(bool changed, const std::string& why, std::string* err);

  InputFile& file_;
  const LogData& surveyed_;
  const LogSurvey& survey_;
  const LogRowsTuning tuning_;
  const FaultSeams& seams_;
  const std::atomic<bool>* const stop_;
  LogData log_;  // this reading's header, and the reader's work space for rows
  LogReader reader_;
  std::string block_;
  size_t blockSize_ = 0;  // bytes in block_
  size_t blockFed_ = 0;   // bytes of block_ fed to the reader
  uint64_t at_ = 0;       // the file's bytes read
  bool fileEnded_ = false;
  bool finished_ = false;
  bool headerChecked_ = false;
  size_t rowsHandedOn_ = 0;
  bool changed_ = false;
  ContentHash hash_;         // of the bytes read
  bool startKnown_ = false;  // a row with a time in field 1 has been handed on
  int32_t startTimeMs_ = 0;  // that row's time
};

}  // namespace quorvel
