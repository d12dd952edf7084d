// One notification from the shell's notification area (a balloon; a toast on Windows 10 and
// later), as the word the window program gives after "Convert".
#pragma once

#include <string>

namespace quorvel {

// Shows summary (at most 63 characters shown) and body (at most 255) beside the program's icon
// in the notification area, keeps the icon there until the notification is dismissed, times
// out or waitMs have passed since the call, then takes it away. Returns whether it was shown.
// Never holds the caller much longer than waitMs: a shell whose notification area does not
// answer within that time (hung, or never handling its messages) is given nothing and false
// is returned; where the shell offers no notification area, false at once.
bool showShellNotification(const std::string& summary, const std::string& body,
                           unsigned waitMs = 1000);

}  // namespace quorvel
