// The settings window without any toolkit: what each user action does to the program state.
// The Qt and the Win32 window create their controls from windowControls() (window_layout.h)
// and hand every event to a WindowModel; what they must do in return is the WindowView
// interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch_conversion.h"
#include "log_reading.h"
#include "program_state.h"
#include "progress_indicator.h"
#include "window_layout.h"

namespace quorvel {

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
  // Shows channel n's trace: trace (null while the log is being read, or when it could not
  // be; valid until the next call for n) drawn in color (0x00BBGGRR) as traceColumns() gives
  // it at the picture's size in pixels, with words as its tooltip and its description for a
  // screen reader.
  virtual void showTrace(int n, const ChannelTrace* trace, int32_t color,
                         const std::string& words) = 0;
  // The colour chooser, modal, titled title (the swatch's name, "Channel 3 colour"), opened at
  // initial: the chosen colour, or -1 when cancelled.
  virtual int32_t chooseColor(int32_t initial, const std::string& title) = 0;
  // Shows the export's progress (rows written).
  virtual void setProgress(int32_t rows) = 0;
  // Shows text in the status bar's name field, with about (the path of the log it is about, or
  // several lines: WindowModel::statusAbout) as its tooltip and its description for a screen
  // reader, and makes the indicator run from 0 to
  // progressMaximum (at 0 now): for each log of several converted in a row, and after them.
  // A screen reader hears text as the field's name, and is told it changed.
  virtual void showStatus(const std::string& text, const std::string& about,
                          int32_t progressMaximum) = 0;
  // Shows every control disabled (greyed, and disabled to a screen reader) while the window
  // takes no input (from "Convert" on), or enabled again; the focus goes back where it was.
  virtual void showInputClosed(bool closed) = 0;
  // Names the progress indicator for a screen reader by the job it shows (kProgressName,
  // kProgressReading, kProgressConverting: window_layout.h).
  virtual void nameProgress(const std::string& name) = 0;
  // Tells the user that something failed; the window stays open.
  virtual void showError(const std::string& text) = 0;
  // The same, offering "Choose a folder..." (UserInterface::showErrorOfferingFolder): the
  // folder chosen, or empty.
  virtual std::string showErrorOfferingFolder(const std::string& text,
                                              const std::string& startFolder) = 0;
  // Drops the user's input that queued while the window took none (inputClosed() is still
  // true meanwhile, so none of it reaches a handler).
  virtual void dropQueuedInput() = 0;
  // Posts the close request to the window's own queue.
  virtual void requestClose() = 0;
  // Posts the close request once milliseconds have passed; the window keeps answering (its
  // input still shut out) and a close made meanwhile closes it at once.
  virtual void requestCloseAfter(int milliseconds) = 0;
  // Whether the desktop will tell what "Convert" wrote once the window has closed
  // (UserInterface::notificationsShown). Never waits.
  virtual bool notificationsShown() = 0;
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
  // What that text is about, as the name field's tooltip and its description for a screen
  // reader: the shown log's path; for several logs, the path of each log the text counts, one
  // a line ("Left to convert:" first once some were converted), the first kStatusAboutLogs
  // of them and how many more.
  std::string statusAbout() const;
  static constexpr size_t kStatusAboutLogs = 10;
  // What a screen reader says of the window beside its title, so that the log open is heard as
  // it appears: "track_day.csv, 9 channels"; several logs: "run 1.csv and 11 more logs, 3
  // channels".
  std::string windowDescription() const;
  // The indicator's maximum: the number of data rows once counted (capped to 32 bits), 0
  // before.
  int32_t progressMaximum() const;
  // The indicator's steps while the log is read: thousandths of its bytes.
  static constexpr int32_t kReadingSteps = 1000;

  // Shows every row from the table (when the window is built).
  void showAll();
  // Once the window is on screen: reads the shown log off the window's thread, counting its
  // rows (progressMaximum) and tracing its channels, each in at most buckets buckets (the
  // trace's width in pixels); the status bar's indicator shows how much is read (in
  // kReadingSteps), each trace is shown once read, and the indicator then runs for the
  // export. Where no thread can be had, the traces say they were not read (and Convert counts
  // the rows itself).
  // seams.threadStart lets a test refuse the reading's thread. Not while "Convert" runs (it
  // reads each log itself): the traces then say so (kNotReadConvertFirst).
  void startReading(size_t buckets, const FaultSeams& seams = FaultSeams());
  // What the traces say when "Convert" came before their reading ended, or began.
  static constexpr char kNotReadConvertFirst[] = "not read: Convert was pressed first";
  // Whether that reading runs (what it found not yet taken).
  bool reading() const { return reading_.running(); }
  // Once the window is on screen: tells state.notice, if any, as a message over the window,
  // and forgets it.
  void tellNotice();
  // Check box n was clicked and is now checked or not: enabled becomes 1 or 0.
  void checkBoxClicked(int n, bool checked);
  // Swatch n got a left click: the chooser opens at its colour (black for a negative one);
  // a chosen colour is stored and shown.
  void swatchClicked(int n);
  // "Reset": the defaults, and the header's names, shown again (the traces in their colours).
  void reset();
  // "Convert": no more input; the typed texts (one line each) into the table, then the logs
  // are converted off the window's thread (batch_conversion.h), each exactly as
  // quorvel-convert converts it (read again, counted, then streamed) with the window's table;
  // a log whose header changed since it was opened is not converted. The window keeps
  // answering meanwhile: takeNews() shows the progress and, at the end, requests the close,
  // or shows the failures (the progress back at 0, input let in again). Where an export could
  // not be made because its folder may not be written, the message offers "Choose a folder...":
  // a folder chosen there takes that export and every later one of this window (named as
  // quorvel-convert -o names them), and the logs still to do are converted again at once.
  // Where no notification
  // will tell what was written, the status bar says it ("Written: track_day.dif, 3,000 rows")
  // for kWrittenShownMs before the close.
  //
  // With several logs (state.batchLogs), each log not yet converted is converted in its turn
  // beside itself, while the status bar shows "Converting NAME (i of n)" and the indicator runs for
  // that log; a log whose header line differs from the first log's is not converted. The close
  // request follows when every log is converted; otherwise one message names each log left
  // with its reason, and the next "Convert" converts only those.
  // seams let a test hold each log's reads and learn of the stop (fault_seams.h).
  void convert(const FaultSeams& seams = FaultSeams());
  // Logs were dropped onto the window (paths in the order given): they replace the shown
  // ones, as if the program had been started with them. The window closes (requestClose) with
  // them in state.droppedLogs, and the flow opens them once the choices are saved. Refused
  // while "Convert" runs (the status bar says why) or when nothing was dropped.
  void logsDropped(const std::vector<std::string>& paths);
  // How long the status bar says what was written before the window closes, where no
  // notification will: long enough to be read, and spoken by a screen reader.
  static constexpr int kWrittenShownMs = 1500;
  // What the status bar says of a drop refused during "Convert".
  static constexpr char kDropRefused[] = "Converting: drop refused";
  // Why a log was not converted when a close stopped "Convert" before its turn ended.
  static constexpr char kStoppedByTheClose[] = "stopped by closing the window";

  // On the window's thread, when the view was woken: shows what the reading found, and what
  // the conversion has to tell and, once it has ended, its outcome. "Convert" stops a reading
  // that still runs (the conversion reads each log itself); its traces then say so.
  void takeNews();
  // Whether a conversion runs (its end not yet taken).
  bool converting() const { return conversion_.running(); }
  // The window is closing: a conversion in progress stops within a moment (the export being
  // written is abandoned, the logs converted keep their exports, the rest are not touched),
  // and so does a reading; their workers joined before this returns. Input stays shut out.
  void stopConverting();

  // Whether user input is shut out of the window: from "Convert" on, until a failed export
  // lets it in again. Windows drop every input event while it is true.
  bool inputClosed() const { return inputClosed_; }

 private:
  // The conversion's end: the close request, or the failures shown and input let in again.
  void finishConverting();
  // Whether log i of the batch is neither converted nor taken out of it.
  bool stillToConvert(size_t i) const;
  // Whether no log of the batch is still to convert.
  bool nothingLeft() const;
  // Takes each log's outcome: converted (with its rows), or a failure.
  void takeOutcomes(std::vector<LogOutcome>& outcomes);
  // state.convertReport from what the conversion did so far; logs neither converted nor
  // failed are left with reason unfinished.
  void reportConversion(const std::string& unfinished);
  // The view's status bar, with what it shows noted (a refused drop leaves the indicator as
  // it is).
  void showStatus(const std::string& text, const std::string& logPath, int32_t maximum);
  void setProgress(int32_t rows);
  // Shows channel n's trace as it stands: in its colour while in use, else grey.
  void showTrace(int n);
  // Takes what the reading found: the traces, or why there are none.
  void takeReading();

  ProgramState& state_;
  WindowView& view_;
  bool inputClosed_ = false;
  std::vector<bool> converted_;              // per log of the batch: its export is written
  std::vector<size_t> rowsWritten_;          //   and the rows it holds
  std::vector<std::string> exportsWritten_;  //   and where
  std::vector<std::string> takenOut_;        //   and why it was taken out of it (empty: it was not)
  std::string exportFolder_;                 // the folder the user chose for the exports, if any
  std::vector<LogOutcome> failures_;         // of the conversion running
  bool stopped_ = false;      // the conversion running was stopped: its news is dropped
  int32_t shownMaximum_ = 0;  // the indicator's maximum and position as shown
  int32_t shownRows_ = 0;
  std::optional<LogTraces> traces_;  // the shown log's, once read
  std::string unread_;               // why the traces were not read; empty while reading
  LogReading reading_;               // stopped and joined before the state it shows goes
  BatchConversion conversion_;       // last: stopped and joined first
};

}  // namespace quorvel
