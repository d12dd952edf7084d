// Whether the Qt window has a display to be shown on. Qt's own failure to reach one ends the
// program with an abort and a hint to reinstall it, which helps nobody on a server or over a
// dead SSH forwarding, so the program asks first and says it in one line.
#pragma once

namespace quorvel {

// True when QT_QPA_PLATFORM names a platform that needs no display (offscreen, vnc, ...), when
// the X display that DISPLAY names answers a connection, or, without DISPLAY, when a Wayland
// display is named. False when none is named, or the named X display cannot be reached.
bool displayReachable();

}  // namespace quorvel
