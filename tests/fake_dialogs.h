// Scripted dialogs for tests of the window and the program flow: they answer at once and
// remember how they were asked; the settings window itself is the real Qt one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qt_user_interface.h"

namespace quorvel::testing {

class FakeDialogs : public QtUserInterface {
 public:
  std::string logToChoose;
  int32_t colorToChoose = -1;           // -1: the user cancels the chooser
  std::vector<int32_t> colorsOpenedAt;  // the initial colour of every chooser opened
  std::vector<std::string> errors;

  std::vector<std::string> logsToChoose;  // several at once; else logToChoose alone
  std::vector<std::string> chooseLogs() override {
    if (!logsToChoose.empty()) return logsToChoose;
    return logToChoose.empty() ? std::vector<std::string>{} : std::vector<std::string>{logToChoose};
  }
  std::vector<std::string> colourTitles;  // each chooser's title
  int32_t chooseColor(int32_t initial, const std::string& title) override {
    colorsOpenedAt.push_back(initial);
    colourTitles.push_back(title);
    return colorToChoose;
  }
  void showError(const std::string& text) override { errors.push_back(text); }
  // The message is recorded as any failure is; the offer of a folder is closed (the model's
  // tests choose folders).
  std::string showErrorOfferingFolder(const std::string& text, const std::string&) override {
    showError(text);
    return {};
  }
  std::vector<std::string> notices;  // each notification: "SUMMARY | BODY"
  void notify(const std::string& summary, const std::string& body) override {
    notices.push_back(summary + " | " + body);
  }
  bool notificationsSeen = true;  // false: the window says what was written, then closes
  bool notificationsShown() override { return notificationsSeen; }
};

}  // namespace quorvel::testing
