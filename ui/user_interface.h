// The seam between the program's flow and a toolkit: everything the flow and the settings
// window ask of the user, in UTF-8. Implemented once with Qt (ui/qt) and once with Win32
// (ui/win32); tests script the dialogs and keep the real window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "program_state.h"

namespace quorvel {

class UserInterface {
 public:
  virtual ~UserInterface() = default;
  // Asks for the logs to convert ("Choose a ZT-2 CSV file"): one, or several selected
  // together, in the order the dialog gives them. Empty when cancelled.
  virtual std::vector<std::string> chooseLogs() = 0;
  // The colour chooser, modal over the settings window, titled title (whose colour it is:
  // "Channel 3 colour"), opened at initial (0x00BBGGRR): the chosen colour, or -1 when the user
  // cancels.
  virtual int32_t chooseColor(int32_t initial, const std::string& title) = 0;
  // Tells the user that something failed (over the settings window while it is open).
  virtual void showError(const std::string& text) = 0;
  // The same, with "Choose a folder..." (kChooseFolder) beside the close button; that button
  // opens a folder chooser (kChooseFolderTitle) at startFolder. Returns the folder chosen (a
  // full path), or empty when the message was closed or the chooser cancelled.
  virtual std::string showErrorOfferingFolder(const std::string& text,
                                              const std::string& startFolder) = 0;
  // Once the window has closed: tells the user what "Convert" did (conversion_notice.h) as
  // one desktop notification where the desktop offers them; nothing, at once, where it does
  // not.
  virtual void notify(const std::string& summary, const std::string& body) = 0;
  // Whether notify() will be seen: a notification service answered (Qt), the shell has a
  // notification area (Win32). Never waits: false while that is not yet known.
  virtual bool notificationsShown() = 0;
  // Builds the settings window for state and handles its events until the close request. The
  // window stays on screen, no longer answering, until this object is destroyed. Returns
  // false when the window cannot be opened.
  virtual bool runWindow(ProgramState& state) = 0;
};

}  // namespace quorvel
