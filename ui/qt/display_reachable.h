// Whether the Qt window has a display to be shown on. Qt's own failure to reach one ends the
// program with an abort and a hint to reinstall it, which helps nobody on a server or over a
// dead SSH forwarding, so the program asks first and says it in one line.
#pragma once

namespace quorvel {

// True when QT_QPA_PLATFORM names a platform that needs no display (offscreen, vnc, ...), when
// the X display that DISPLAY names answers a connection, or, without DISPLAY, when a Wayland
// display is named. False when none is named, or the named X display cannot be reached or does
// not answer within kDisplayPatienceMs (a server that takes the connection and never answers,
// as a stopped one does, would keep the start waiting for ever). Called before any thread is
// started: the connection is tried in a child process, ended if it does not answer in time.
bool displayReachable();

inline constexpr int kDisplayPatienceMs = 5000;

}  // namespace quorvel
