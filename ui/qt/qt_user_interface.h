// The user interface through Qt 6 Widgets: the system's dialogs and the settings window.
#pragma once

#include <memory>

#include "user_interface.h"

namespace quorvel {

class SettingsWindow;

class QtUserInterface : public UserInterface {
 public:
  // Keeps Qt from saving dialog state (custom colours, file history) in files of its own, and
  // starts the chooser's custom colours black.
  QtUserInterface();
  ~QtUserInterface() override;

  std::vector<std::string> chooseLogs() override;
  int32_t chooseColor(int32_t initial, const std::string& title) override;
  void showError(const std::string& text) override;
  // A warning box with "Choose a folder..." beside OK, then the folder chooser.
  std::string showErrorOfferingFolder(const std::string& text,
                                      const std::string& startFolder) override;
  // The freedesktop Notifications service (desktop_notification.h).
  void notify(const std::string& summary, const std::string& body) override;
  // Whether the notifications service answered when the window was built (asked then, without
  // waiting: false until it answers).
  bool notificationsShown() override { return notificationsShown_; }
  bool runWindow(ProgramState& state) override;

  // The window of the last runWindow, while this object lives (null before).
  SettingsWindow* window() const { return window_.get(); }

 private:
  std::unique_ptr<SettingsWindow> window_;
  bool notificationsShown_ = false;
};

// Dialogs that never open, for tools that only render or measure the window.
class SilentQtUserInterface : public QtUserInterface {
 public:
  std::vector<std::string> chooseLogs() override { return {}; }
  int32_t chooseColor(int32_t, const std::string&) override { return -1; }
  void showError(const std::string&) override {}
  std::string showErrorOfferingFolder(const std::string&, const std::string&) override {
    return {};
  }
  void notify(const std::string&, const std::string&) override {}
};

}  // namespace quorvel
