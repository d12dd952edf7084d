// The first reading of a log that is converted while it is read: everything the export's
// head and its rows' times need before the first byte is written (the header, the start
// time, the number of data rows), and the state of the file, to tell later whether it
// changed meanwhile. Memory: one read block and the longest line.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "channel_table.h"
#include "fault_seams.h"
#include "file_identity.h"
#include "input_file.h"
#include "log_reader.h"

namespace quorvel {

struct LogTraces;

struct LogSurvey {
  FileState file;            // the file as it was when the survey began
  size_t rows = 0;           // data rows (what LogReader keeps)
  int32_t startTimeMs = 0;   // the time in field 1 of the first row holding one there; else 0
  uint64_t contentHash = 0;  // ContentHash of every byte read
  bool changed = false;      // the survey failed because the file changed while it was read
};

// Reads the whole log from its first byte (readAt: where read() goes on is not moved), in
// blocks of readBlock bytes, with the rules of LogReader: the header to log (headerLine,
// fieldCount, headerFound; log.dataRows stays empty), the rest to *survey (the file's state as
// seams.fileState lets it be seen). Returns false with *err when a read fails, when the file
// changed while it was read (kLogChanged, and survey->changed), when memory runs out ("not enough
// memory"), or when stop (may be null; set from another thread) is set before a block is read
// (kStopped). With traces (may be null; its channels empty), every data row is also read and
// handed to them (trace_scanner.h): each channel of the header gets its trace, in the traces'
// buckets; the memory stays bounded; the content is not hashed (contentHash stays 0: this is
// a reading that no export follows). traces are incomplete after a failure. progress (may be empty)
// is called after each block with the bytes read so far.
bool surveyLog(InputFile& file, LogData& log, size_t readBlock, const FaultSeams& seams,
               LogSurvey* survey, std::string* err, const std::atomic<bool>* stop = nullptr,
               LogTraces* traces = nullptr,
               const std::function<void(uint64_t bytesRead)>& progress = {});

}  // namespace quorvel
