// One notification from the shell's notification area (a balloon; a toast on Windows 10 and
// later), as the word the window program gives after "Convert".
#pragma once

#include <string>

namespace quorvel {

// Shows summary (at most 63 characters shown) and body (at most 255) beside the program's icon
// in the notification area, keeps the icon there until the notification is dismissed, times
// out or waitMs have passed, then takes it away. Returns whether it was shown. Where the shell
// offers no notification area, nothing is shown and it returns false at once.
bool showShellNotification(const std::string& summary, const std::string& body,
                           unsigned waitMs = 6000);

}  // namespace quorvel
