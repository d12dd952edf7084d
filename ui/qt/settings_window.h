// The settings window in Qt 6 Widgets: the controls of windowControls(), each event handed to
// the WindowModel, and the model's requests (rows, swatches, progress, dialogs) carried out.
#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <memory>

#include "destroyed_window_watch.h"
#include "program_state.h"
#include "status_bar.h"
#include "window_layout.h"
#include "window_model.h"

class QCheckBox;
class QEventLoop;
class QLineEdit;
class QScreen;
class QScrollArea;

namespace quorvel {

class ColorSwatch;
class TraceView;
class UserInterface;

class SettingsWindow : public QWidget, public WindowView {
  Q_OBJECT

 public:
  SettingsWindow(ProgramState& state, UserInterface& ui);
  ~SettingsWindow() override;

  // Creates the controls and the status bar and shows the window centred on the primary
  // screen by its outer size (waiting up to a second for a window manager to frame it).
  // Returns false when there is no screen to show it on.
  bool build();

  // Fits the window into a client area of at most maxClient (fitWindow): the traces narrow
  // and the rows scroll in their band, up and down or sideways, where they must. build() fits
  // it to the screen's work area.
  void fitTo(QSize maxClient);
  const WindowFit& fit() const { return fit_; }
  // The band the rows lie in, which scrolls them when the window is shorter than the table's.
  QScrollArea* rowsArea() const { return rowsArea_; }

  // Reads the log for its traces off the event loop (WindowModel::startReading), as
  // runEventLoop() does once the window is on screen.
  void startReading();
  // Whether that reading runs.
  bool reading() const { return model_.reading(); }

  // Handles the window's events until the close request has been taken. The window stays
  // on screen afterwards.
  void runEventLoop();

  // Whether the close request has been taken.
  bool closeRequested() const { return closeRequested_; }

  // Whether user input is shut out: from "Convert" on (again open after a failed export).
  bool inputClosed() const { return model_.inputClosed(); }

  // The control with that identifier (see window_model.h), or null. Each is named
  // "control<identifier>".
  QWidget* control(int identifier) const;

  StatusBar& statusBar() { return statusBar_; }

  // WindowView: what the model asks of the window.
  std::string editText(int id) override;
  void showChannel(int n, const ChannelSettings& channel) override;
  void showSwatch(int n, int32_t color) override;
  void showTrace(int n, const ChannelTrace* trace, int32_t color,
                 const std::string& words) override;
  int32_t chooseColor(int32_t initial, const std::string& title) override;
  void setProgress(int32_t rows) override;
  void showStatus(const std::string& text, const std::string& logPath,
                  int32_t progressMaximum) override;
  void showError(const std::string& text) override;
  std::string showErrorOfferingFolder(const std::string& text,
                                      const std::string& startFolder) override;
  void showInputClosed(bool closed) override;
  void nameProgress(const std::string& name) override;
  void dropQueuedInput() override;
  // Posts the close request to the window's own event queue.
  void requestClose() override;
  // The same, from a timer of the window's.
  void requestCloseAfter(int milliseconds) override;
  // The user interface's answer (UserInterface::notificationsShown).
  bool notificationsShown() override;
  // Queues a call of the model's takeNews() on the window's thread (from any thread); dropped
  // with the window.
  void wake() override;

  // Whether "Convert" is converting (off the event loop).
  bool converting() const { return model_.converting(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Also takes files dragged from a file manager onto the window or any control: local files
  // dropped replace the shown logs (WindowModel::logsDropped).
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Keeps the headings over their columns while the rows are scrolled sideways by scrolled.
  void followSideways(int scrolled);
  void centre(QScreen* screen);

  ProgramState& state_;
  UserInterface& ui_;
  WindowModel model_;
  StatusBar statusBar_;
  QCheckBox* inUse_[kChannelTableSize] = {};
  QLineEdit* names_[kChannelTableSize] = {};
  QLineEdit* units_[kChannelTableSize] = {};
  ColorSwatch* swatches_[kChannelTableSize] = {};
  TraceView* traces_[kChannelTableSize] = {};
  QScrollArea* rowsArea_ = nullptr;
  QWidget* rows_ = nullptr;  // the band's contents: every row's controls
  WindowFit fit_{};
  QEventLoop* loop_ = nullptr;
  bool closeRequested_ = false;
  bool activatedBefore_ = false;          // the first activation has shown the focus mark
  QPointer<QWidget> focusBeforeClosing_;  // where the focus was when input was shut out
  std::unique_ptr<DestroyedWindowWatch> destroyedWatch_;
};

}  // namespace quorvel
