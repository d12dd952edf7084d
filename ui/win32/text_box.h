// A message whose text is set in columns (the usage: options beside their meaning), shown in a
// fixed-width font, which a message box cannot be given.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

namespace quorvel {

// The box's control that holds the text (a read-only edit: selectable, copied with Ctrl+C, read
// whole by a screen reader).
constexpr int kTextBoxTextId = 100;

// Shows text (UTF-8, lines ended by "\n") in a modal dialog over owner (may be null), titled
// caption, in a fixed-width font at the dialog's DPI, with OK (Enter and Esc close it too).
// The dialog is as large as the text, within the work area; a larger text scrolls. Returns
// once it is closed; false where the dialog could not be shown (nothing was shown then).
bool showTextBox(HWND owner, const std::string& caption, const std::string& text);

}  // namespace quorvel
