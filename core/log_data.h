// A log as read: its header line and its data rows (log_reader.h reads it; log_header.h gives
// the names the header line holds).
#pragma once

#include <cstdint>
#include <string>

#include "row_store.h"

namespace quorvel {

struct LogData {
  std::string headerLine;  // the header line after the "AFR" rule; empty without a header
  int32_t fieldCount = 0;  // fields of headerLine, at most kChannelTableSize; 0 without a header
  bool headerFound = false;
  RowStore dataRows;  // every line after the header but the file's last, as read
};

}  // namespace quorvel
