// The word the program gives once its window has closed after "Convert": one desktop
// notification (ui/qt: the freedesktop Notifications service; ui/win32: the shell's
// notification area), free of any toolkit here.
#pragma once

#include <string>

#include "program_state.h"

namespace quorvel {

struct ConversionNotice {
  std::string summary;  // one line: "3 exports written", "2 of 3 logs converted"
  std::string body;     // plain text, lines separated by "\n"; names as printablePath shows them
};

// What report says: every export written, with the one export's name and folder and its rows
// ("run 7.dif in /home/ana/logs: 3,000 rows"), the one folder of several and the rows in all
// ("in /home/ana/logs: 9,000 rows in all"), or how many folders; or how many logs of how many
// were converted, then each log left over with its reason, one a line ("run 2.csv: could not
// be read: permission denied"). Folders are named in full: a log named from the current folder
// (workingFolder, the program's) has its folder joined to it. Empty summary when no Convert
// was made.
ConversionNotice conversionNotice(const ConvertReport& report, const std::string& workingFolder);

// What the status bar says when every export of report was written and no notification will:
// "Written: run 7.dif, 3,000 rows", "Written: 3 exports, 9,000 rows in all". Empty when
// nothing was written.
std::string writtenStatus(const ConvertReport& report);

}  // namespace quorvel
