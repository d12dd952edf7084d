// The program-wide state: owned by the flow, passed by reference to every step.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "channel_table.h"
#include "log_reader.h"

namespace quorvel {

struct ProgramState {
  ChannelTable channelTable{};  // ten zeroed entries until applyChannelDefaults
  LogData log;                  // headerLine, fieldCount, headerFound, dataRows
  size_t logRows = 0;           // the log's data rows, as counted when it was opened
  std::string logPath;
  // The logs chosen or named together, in order, the first being logPath (the one shown); one
  // or none for a single log. "Convert" applies the window's choices to each.
  std::vector<std::string> batchLogs;
  std::string settingsPath;
  std::string exportPath;
};

}  // namespace quorvel
