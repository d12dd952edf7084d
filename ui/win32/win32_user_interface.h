// The user interface through Win32: the system's open-file dialog, colour chooser and message
// box, and the settings window with the common controls.
#pragma once

#include <memory>

#include "user_interface.h"

namespace quorvel {

class SettingsWindow;

// The names an open-file dialog that allows several chose, as full paths: the buffer holds one
// full path, or the folder and then each name, each ended by a NUL.
std::vector<std::string> splitChosenFiles(const std::wstring& buffer);

class Win32UserInterface : public UserInterface {
 public:
  // Loads the common controls (visual styles come from the program's manifest).
  Win32UserInterface();
  ~Win32UserInterface() override;

  std::vector<std::string> chooseLogs() override;
  int32_t chooseColor(int32_t initial, const std::string& title) override;
  void showError(const std::string& text) override;
  // A task dialog with "Choose a folder..." beside OK, then the system's folder chooser.
  std::string showErrorOfferingFolder(const std::string& text,
                                      const std::string& startFolder) override;
  // Takes the window of the last runWindow off the screen, then tells the shell's
  // notification area (shell_notification.h), holding the program at most about a second.
  void notify(const std::string& summary, const std::string& body) override;
  // Whether the shell has a notification area.
  bool notificationsShown() override;
  bool runWindow(ProgramState& state) override;
  // Tells the user something that is not a failure (the usage, the version).
  void showInformation(const std::string& text);
  // The same for text set in columns (the usage), in a fixed-width font (text_box.h).
  void showColumns(const std::string& text);

  // The window of the last runWindow, while this object lives (null before, and after
  // notify).
  SettingsWindow* window() const { return window_.get(); }

 protected:
  // Called once the window is built, before its events are handled (tests drive it here).
  virtual void windowBuilt(SettingsWindow&) {}

 private:
  std::unique_ptr<SettingsWindow> window_;
};

}  // namespace quorvel
