// What Qt would otherwise do when first needed, done at the program's start instead, while the
// program is small (before a log is read or anything painted). Qt and the libraries below it
// do not survive running out of memory on the way:
//   - Qt waits without a time limit for helper threads of its own to start: the pool its raster
//     painting hands large fills to, and the D-Bus connection by which screen readers are
//     reached. One that cannot start (an address-space limit such as ulimit -v, reached once a
//     large log is read) loses what was handed to it, and the window waits for ever: black,
//     answering nothing, not even a close.
//   - Fontconfig, reading its configuration for Qt's first font, crashes when an allocation
//     fails.
#pragma once

namespace quorvel {

// Starts those threads and keeps them for the program's life (so that the window never needs
// a new thread of Qt's), and loads the fonts. Called once, after the QApplication is made.
// Returns false when a thread cannot start even then: no window could be shown (the caller
// says "not enough memory").
bool startQtEarly();

}  // namespace quorvel
