// The settings window in Win32 with the common controls: the controls of windowControls(),
// each event handed to the WindowModel, and the model's requests carried out. Positions are
// the table's at 96 DPI, scaled by the monitor's DPI.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "program_state.h"
#include "window_layout.h"
#include "window_model.h"

namespace quorvel {

class UserInterface;

class SettingsWindow : public WindowView {
 public:
  SettingsWindow(ProgramState& state, UserInterface& ui);
  ~SettingsWindow() override;
  SettingsWindow(const SettingsWindow&) = delete;
  SettingsWindow& operator=(const SettingsWindow&) = delete;

  // Creates the window, its controls and the status bar, and shows it centred on the primary
  // screen by its outer size. Returns false when the window cannot be created.
  bool build();

  // Handles messages until the close request has been taken. The window stays on screen,
  // no longer answering, until this object is destroyed.
  void runEventLoop();

  // Handles one message as the event loop does (the dialog manager's Tab and Shift+Tab, Enter
  // on a focused button, no input while input is shut out). For the loop, and for tests.
  void handleMessage(MSG& msg);

  bool closeRequested() const { return closeRequested_; }
  bool inputClosed() const { return model_.inputClosed(); }
  HWND window() const { return window_; }
  // The control with that identifier (see window_model.h), or null.
  HWND control(int id) const;
  // The band the rows lie in, which scrolls them when the window is shorter than the table's.
  HWND rowsBand() const { return rows_; }
  // How the window fits the screen it was built on.
  const WindowFit& fit() const { return fit_; }
  // How far the rows are scrolled, in pixels at the window's DPI.
  int rowsScroll() const { return rowsScroll_; }
  // How far the rows are scrolled sideways (on a screen too narrow for them).
  int rowsAcross() const { return rowsAcross_; }
  HWND statusBar() const { return statusBar_; }
  // Whether the window takes drops from programs of lower rights (Explorer, where the window
  // runs raised): the messages a drop is made of pass its filter.
  bool dropsFromLowerRights() const { return dropsFromLowerRights_; }
  // The tooltip that shows the log's full path over the status bar's name field.
  HWND pathTip() const { return pathTip_; }
  // The tooltip of the name fields and of "Reset" (what the export calls a channel; what Reset
  // brings back).
  HWND noteTip() const { return noteTip_; }
  HWND progressBar() const { return progress_; }
  // The DPI the window is laid out for (96 is the table's own size).
  int dpi() const { return dpi_; }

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
  // Posts the close request (WM_CLOSE) to the window's own queue.
  void requestClose() override;
  // The same, from a timer of the window's (kCloseTimer).
  void requestCloseAfter(int milliseconds) override;
  // The user interface's answer (UserInterface::notificationsShown).
  bool notificationsShown() override;
  // Posts kWakeMessage to the window (from any thread): its procedure then takes the model's
  // news. A wake that cannot be posted (a full message queue) is not lost: the window's timer
  // takes the news within 100 ms. Dropped with the window.
  void wake() override;
  // How wake() posts: PostMessageW, or in a test one that fails.
  using WakePoster = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
  void setWakePoster(WakePoster poster) { post_ = poster; }

  // Whether "Convert" is converting (off the message loop).
  bool converting() const { return model_.converting(); }
  // Reads the log for its traces off the message loop (WindowModel::startReading), as
  // runEventLoop() does once the window is on screen; whether that reading runs.
  void startReading();
  bool reading() const { return model_.reading(); }
  // The message that asks the window to take the model's news.
  static constexpr UINT kWakeMessage = WM_APP + 1;
  // The message that asks the window to tell the start notice (WindowModel::tellNotice).
  static constexpr UINT kNoticeMessage = WM_APP + 2;
  // The timer that takes the news of a wake that could not be posted.
  static constexpr UINT_PTR kWakeTimer = 1;
  static constexpr UINT_PTR kCloseTimer = 2;

 private:
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
  // The rows' band: scrolls them, and hands their notifications to the window.
  static LRESULT CALLBACK rowsProcedure(HWND band, UINT message, WPARAM w, LPARAM l);
  void handleOne(MSG& msg);
  // Sizes the window for the primary screen's work area (fitWindow) and centres it there.
  void fitToScreen();
  // Scrolls the rows down to down and sideways to across (each kept within what there is to
  // scroll), moving them and the headings there.
  void scrollRows(int down, int across);
  // Scrolls the focused row control, if it is one, whole into the band's view.
  void showFocusedRow();
  // A wheel turned over the window scrolls the rows, whichever control has the focus: whether
  // msg was such a wheel (then taken).
  bool wheelScrollsRows(const MSG& msg);
  LRESULT handle(UINT message, WPARAM w, LPARAM l);
  void command(int id, int notification);
  int scale(int pixels) const { return ::MulDiv(pixels, dpi_, 96); }
  void createControls();
  void attachStatusBar();
  // Places every control, the status bar and the indicator for the window's DPI.
  void layOut();
  // Gives every control its name (and description) for screen readers (MSAA).
  void nameControls();
  // The notes of the name fields and of "Reset": tooltips and descriptions for a screen reader.
  void addNotes();
  // Notes what the export will call channel n, from the text in its name field now, and shows
  // or hides the mark at the field's end.
  void noteName(int n);
  // Places the mark at the end of channel n's name field (made at the first call), shown or
  // not, and keeps the field's text clear of it.
  void placeNameMark(int n, bool shown);
  // Gives control the note text: kept (which the tooltip points at) becomes it, the tooltip
  // shows it once the notes exist, and a screen reader hears it as the description.
  void setNote(HWND control, std::wstring& kept, const std::string& text);
  // Shows text about the log at logPath in the status bar's name field (see showStatus).
  void showStatusName(const std::string& text, const std::string& logPath);

  ProgramState& state_;
  UserInterface& ui_;
  WindowModel model_;
  HWND window_ = nullptr;
  HWND rows_ = nullptr;  // the rows' band, a child of window_ and parent of every row control
  WindowFit fit_{};
  int rowsScroll_ = 0;
  int rowsAcross_ = 0;         // how far the rows are scrolled sideways, on a narrow screen
  HWND shownFocus_ = nullptr;  // the focus when the rows last showed it
  HWND statusBar_ = nullptr;
  HWND progress_ = nullptr;
  HWND pathTip_ = nullptr;
  std::wstring pathText_;  // the tooltip's text, which the tooltip keeps a pointer to
  HWND noteTip_ = nullptr;
  bool dropsFromLowerRights_ = false;
  std::wstring notes_[kChannelTableSize];    // the name fields' notes (the tooltip points at them)
  HWND nameMarks_[kChannelTableSize] = {};   // the mark at a name field's end (its child), once
                                             // its export has differed
  static constexpr int kNameMarkWidth = 12;  // at 96 DPI
  std::wstring resetNote_;
  std::string statusName_;                  // what the name field shows
  std::string statusPath_;                  // the log it is about
  HWND focusBeforeDeactivation_ = nullptr;  // given back when the window is active again
  HWND focusBeforeClosing_ = nullptr;       // given back when input is let in again
  SIZE outer_ = {};                         // the window's outer size, kept on small screens
  HFONT font_ = nullptr;
  int32_t swatchColors_[kChannelTableSize] = {};           // what each swatch paints
  std::optional<ChannelTrace> traces_[kChannelTableSize];  // what each trace paints (a copy)
  int32_t traceColors_[kChannelTableSize] = {};            //   in this colour
  std::wstring traceWords_[kChannelTableSize];             // its tooltip (which points at it)
  int dpi_ = 96;
  int32_t progressMaximum_ = 0;
  ULONGLONG lastPaint_ = 0;
  bool closeRequested_ = false;
  WakePoster post_ = ::PostMessageW;
  std::atomic<bool> wakeLost_{false};  // a wake could not be posted: the timer takes the news
};

}  // namespace quorvel
