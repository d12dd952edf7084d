// The program-wide state of the window's program: owned by the flow (app/program_flow), shown
// and edited by the window. Core's steps never see it: they take explicit inputs (a path, a
// channel table) and return results.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "channel_table.h"
#include "conversion.h"
#include "log_data.h"

namespace quorvel {

// An export "Convert" wrote.
struct WrittenExport {
  std::string log;         // the log converted
  size_t rows = 0;         // the data rows the export holds
  std::string exportPath;  // where it was written
};

// What "Convert" did, for the word the program gives once its window has closed: the logs
// whose exports were written with their rows, and each log left over with its reason. made is
// false until a Convert.
struct ConvertReport {
  bool made = false;
  std::vector<WrittenExport> written;                     // in order
  std::vector<std::pair<std::string, std::string>> left;  // (log, why not converted)
};

struct ProgramState {
  ChannelTable channelTable{};  // ten zeroed entries until applyChannelDefaults
  LogData log;                  // the shown log's header: headerLine, fieldCount, headerFound
                                // (dataRows stays empty: the window keeps no rows)
  size_t logRows = 0;           // the log's data rows, once counted (logCounted)
  bool logCounted = false;      // the window's reading has counted them (the window appears
                                // before that: only the header is read first)
  std::string logPath;
  // The logs chosen or named together, in order, the first being logPath (the one shown); one
  // or none for a single log. "Convert" applies the window's choices to each.
  std::vector<std::string> batchLogs;
  std::string settingsPath;
  // Told once the window is up (a settings file that will not be saved, say); empty: nothing.
  std::string notice;
  // Logs dropped onto the window: it closed to open them, as if the program had been started
  // with them (the flow saves the choices first, as on any close). Empty otherwise.
  std::vector<std::string> droppedLogs;
  // "Convert" was pressed and some log of it is not converted: it failed, or a close stopped
  // it. Cleared when a Convert ends with every log converted.
  bool convertUnfinished = false;
  // The last Convert's outcome, of the logs of the window it was made in.
  ConvertReport convertReport;
};

// Makes what opening a log found (surveyLogFile: its header, the table with its names, its
// rows' number, counted; readLogHeader: the header and the names, not yet counted) the shown
// log's.
inline void takeOpenedLog(ProgramState& state, OpenedLog opened, bool counted = true) {
  state.log = std::move(opened.header);
  state.channelTable = opened.channelTable;
  state.logRows = opened.rows;
  state.logCounted = counted;
}

}  // namespace quorvel
