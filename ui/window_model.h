// The settings window without any toolkit: which controls it has and where (for a log of a
// given field count), its status bar's fields, and what each user action does to the program
// state. The Qt and the Win32 window create their controls from windowControls() and hand
// every event to a WindowModel; what they must do in return is the WindowView interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch_conversion.h"
#include "program_state.h"

namespace quorvel {

// The window: its title, and its client area in pixels at 96 DPI.
extern const char kWindowTitle[];
// The open-file dialog's title and file types, and the caption of every message box.
extern const char kChooseLogTitle[];
extern const char kMessageCaption[];
inline constexpr int kClientWidth = 370;
inline constexpr int kClientHeight = 370;

// Control identifiers that are not per channel.
inline constexpr int kInUseHeadingId = 3;
inline constexpr int kNameHeadingId = 1;
inline constexpr int kUnitHeadingId = 2;
inline constexpr int kColorHeadingId = 4;
inline constexpr int kConvertId = 140;
inline constexpr int kResetId = 150;

// Identifiers of row n's controls (n = 1 .. 9).
inline int checkBoxId(int n) { return 100 + n; }
inline int nameFieldId(int n) { return 110 + n; }
inline int unitFieldId(int n) { return 120 + n; }
inline int swatchId(int n) { return 130 + n; }

enum class ControlKind {
  kHeading,   // static text, centred
  kCheckBox,  // two states, no caption
  kEdit,      // one line, sunken border
  kSwatch,    // a 20 x 20 button showing the colour: a Tab stop after the row's unit, pressed
              // by a left click, Space or Enter
  kButton,    // push button
};

struct ControlSpec {
  int id;
  ControlKind kind;
  int x, y, width, height;
  std::string caption;  // headings and buttons; empty for the others
  int channel;          // the row's channel (1 .. 9) for row controls; 0 otherwise
};

// The controls for a log of fieldCount fields, in the order they are created, which is also
// the Tab order (of those that take the focus).
std::vector<ControlSpec> windowControls(int32_t fieldCount);

// Whether controls of that kind take the keyboard focus.
bool takesFocus(ControlKind kind);

// The side of a colour swatch's picture, in pixels at 96 DPI.
inline constexpr int kSwatchSide = 20;

// What a control identifier stands for: its kind and channel (0 for the headings and
// buttons). False for an identifier that is no control of the window.
bool decodeControlId(int id, ControlKind* kind, int* channel);

// What a screen reader says for a control: a name ("Channel 3 in use", "Convert") and, where it
// helps, a description (a swatch's colour in words). Names are never shown.
std::string accessibleName(const ControlSpec& control);
std::string accessibleDescription(const ControlSpec& control, const ChannelSettings& channel);
// The status bar's progress for a screen reader (its name field is named by what it shows).
inline constexpr char kProgressName[] = "Export progress";

// The indicator's maximum for a log of rows data rows: the count, capped to 32 bits.
int32_t progressMaximumFor(size_t rows);
// The top of the indicator's range for that maximum: a range of 0 to 0 would show an
// undefined or animated "busy" indicator, so a log without rows gets 0 to 1, which the
// final value 0 leaves empty.
inline int32_t progressRangeTop(int32_t maximum) { return maximum > 0 ? maximum : 1; }

// The export runs inside the Convert handler, so a window paints its progress itself: at once,
// but at most every kRepaintIntervalMs, and always the first and the last value. Whether a
// progress value shown msSinceLastPaint after the last paint is to be painted now.
inline constexpr int kRepaintIntervalMs = 30;
bool paintProgressNow(int64_t msSinceLastPaint, int32_t rows, int32_t maximum);

// The status bar: the name field, 200 pixels from the left edge, then the progress field from
// there to the window's right edge (170 pixels at 96 DPI), at least 18 pixels high, no size
// grip; the progress indicator lies in field 1 with these margins, so that it ends inside the
// window and looks full only when it is.
inline constexpr int kStatusFieldWidth = 200;
inline constexpr int kProgressFieldWidth = kClientWidth - kStatusFieldWidth;
inline constexpr int kStatusMinimumHeight = 18;
// The room below the buttons of a nine-channel window (370 - 350): a status bar no taller
// covers no control, whatever height the system's theme would give it.
inline constexpr int kStatusRoom = 20;
struct Margins {
  int left, top, right, bottom;
};
inline constexpr Margins kProgressMargins{2, 3, 6, 3};

// What a window does for the model: the toolkit's half of each action.
class WindowView {
 public:
  virtual ~WindowView() = default;
  // The text of edit field id, as typed (UTF-8).
  virtual std::string editText(int id) = 0;
  // Shows channel n's table entry in its row: check box, name, unit (from their start) and a
  // new swatch picture. Raises no events.
  virtual void showChannel(int n, const ChannelSettings& channel) = 0;
  // Shows a new swatch picture of color (0x00BBGGRR) for channel n.
  virtual void showSwatch(int n, int32_t color) = 0;
  // The colour chooser, modal, opened at initial: the chosen colour, or -1 when cancelled.
  virtual int32_t chooseColor(int32_t initial) = 0;
  // Shows the export's progress (rows written).
  virtual void setProgress(int32_t rows) = 0;
  // Shows text in the status bar's name field, with logPath, the log it is about, as its
  // tooltip and its description for a screen reader, and makes the indicator run from 0 to
  // progressMaximum (at 0 now): for each log of several converted in a row, and after them.
  // A screen reader hears text as the field's name, and is told it changed.
  virtual void showStatus(const std::string& text, const std::string& logPath,
                          int32_t progressMaximum) = 0;
  // Tells the user that something failed; the window stays open.
  virtual void showError(const std::string& text) = 0;
  // Drops the user's input that queued while the window took none (inputClosed() is still
  // true meanwhile, so none of it reaches a handler).
  virtual void dropQueuedInput() = 0;
  // Posts the close request to the window's own queue.
  virtual void requestClose() = 0;
  // Asks the window to call WindowModel::takeNews() soon, on its own thread. Called on the
  // conversion's worker thread: safe from any thread, and never waits.
  virtual void wake() = 0;
};

// The event rules, the same in every window.
class WindowModel {
 public:
  WindowModel(ProgramState& state, WindowView& view);
  // Stops a conversion in progress and waits for its worker.
  ~WindowModel();
  WindowModel(const WindowModel&) = delete;
  WindowModel& operator=(const WindowModel&) = delete;

  // The number of channel rows: channels 1 .. fieldCount - 1, at most nine.
  int channelRows() const;
  // What the status bar's name field shows while no conversion runs: the shown log's file
  // name; for several logs, with how many follow ("run 1.csv (+11 more)"), or, once some
  // were converted, how many are left ("2 of 12 logs left").
  std::string statusText() const;
  // The indicator's maximum: the number of data rows counted when the log was opened (capped
  // to 32 bits).
  int32_t progressMaximum() const;

  // Shows every row from the table (when the window is built).
  void showAll();
  // Check box n was clicked and is now checked or not: enabled becomes 1 or 0.
  void checkBoxClicked(int n, bool checked);
  // Swatch n got a left click: the chooser opens at its colour (black for a negative one);
  // a chosen colour is stored and shown.
  void swatchClicked(int n);
  // "Reset": the defaults, and the header's names, shown again.
  void reset();
  // "Convert": no more input; the typed texts (one line each) into the table, then the logs
  // are converted off the window's thread (batch_conversion.h), each exactly as
  // quorvel-convert converts it (read again, counted, then streamed) with the window's table;
  // a log whose header changed since it was opened is not converted. The window keeps
  // answering meanwhile: takeNews() shows the progress and, at the end, requests the close,
  // or shows the failures (the progress back at 0, input let in again).
  //
  // With several logs (state.batchLogs), each log not yet converted is converted in its turn
  // beside itself, while the status bar shows "NAME (i of n)" and the indicator runs for that
  // log; a log whose header line differs from the first log's is not converted. The close
  // request follows when every log is converted; otherwise one message names each log left
  // with its reason, and the next "Convert" converts only those.
  void convert();
  // On the window's thread, when the view was woken: shows what the conversion has to tell
  // and, once it has ended, its outcome.
  void takeNews();
  // Whether a conversion runs (its end not yet taken).
  bool converting() const { return conversion_.running(); }
  // The window is closing: a conversion in progress stops within a moment (the export being
  // written is abandoned, the logs converted keep their exports, the rest are not touched),
  // its worker joined before this returns. Input stays shut out.
  void stopConverting();

  // Whether user input is shut out of the window: from "Convert" on, until a failed export
  // lets it in again. Windows drop every input event while it is true.
  bool inputClosed() const { return inputClosed_; }

 private:
  // The conversion's end: the close request, or the failures shown and input let in again.
  void finishConverting();

  ProgramState& state_;
  WindowView& view_;
  bool inputClosed_ = false;
  std::vector<bool> converted_;  // per log of the batch: its export is written
  std::vector<LogOutcome> failures_;  // of the conversion running
  bool stopped_ = false;  // the conversion running was stopped: its news is dropped
  BatchConversion conversion_;   // last: stopped and joined first
};

}  // namespace quorvel
