#include "window_model.h"

#include <algorithm>

#include "conversion.h"
#include "conversion_notice.h"
#include "log_header.h"
#include "log_reader.h"
#include "one_line.h"
#include "out_of_memory.h"
#include "paths.h"
#include "trace_picture.h"

namespace quorvel {

int WindowModel::channelRows() const { return lastChannel(state_.log.fieldCount); }

std::string WindowModel::statusText() const {
  const std::string name = filePart(state_.logPath);
  const size_t logs = state_.batchLogs.size();
  if (logs <= 1) return name;
  size_t left = logs;
  if (converted_.size() == logs) {
    left = 0;
    for (size_t i = 0; i < logs; ++i) left += stillToConvert(i) ? 1 : 0;
  }
  if (left == logs) return name + " (+" + std::to_string(logs - 1) + " more)";
  return std::to_string(left) + " of " + std::to_string(logs) + " logs left";
}

std::string WindowModel::statusAbout() const {
  const size_t logs = state_.batchLogs.size();
  if (logs <= 1) return state_.logPath;
  // The same count as statusText's: every log until one is converted, then those left.
  const bool counting = converted_.size() == logs;
  std::string text = counting ? "Left to convert:" : "";
  size_t listed = 0, unlisted = 0;
  for (size_t i = 0; i < logs; ++i) {
    if (counting && !stillToConvert(i)) continue;
    if (listed == kStatusAboutLogs) {
      ++unlisted;
      continue;
    }
    if (!text.empty()) text += '\n';
    text += state_.batchLogs[i];
    ++listed;
  }
  if (unlisted > 0)
    text += "\nand " + std::to_string(unlisted) + (unlisted == 1 ? " more log" : " more logs");
  return text;
}

std::string WindowModel::windowDescription() const {
  std::string text = filePart(state_.logPath);
  const size_t logs = state_.batchLogs.size();
  if (logs > 1)
    text += " and " + std::to_string(logs - 1) + (logs == 2 ? " more log" : " more logs");
  const int channels = channelRows();
  return text + ", " + std::to_string(channels) + (channels == 1 ? " channel" : " channels");
}

int32_t WindowModel::progressMaximum() const { return progressMaximumFor(state_.logRows); }

void WindowModel::showAll() {
  for (int n = 1; n <= channelRows(); ++n) {
    view_.showChannel(n, state_.channelTable[n]);
    showTrace(n);
  }
}

void WindowModel::showTrace(int n) {
  const ChannelSettings& channel = state_.channelTable[n];
  const ChannelTrace* trace = traces_ && static_cast<size_t>(n) <= traces_->channels.size()
                                  ? &traces_->channels[static_cast<size_t>(n) - 1]
                                  : nullptr;
  const int32_t color = channel.enabled && channel.color >= 0 ? channel.color : kTraceUnusedColor;
  view_.showTrace(n, trace, color, trace || unread_.empty() ? traceWords(trace) : unread_);
}

void WindowModel::startReading(size_t buckets, const FaultSeams& seams) {
  // "Convert" pressed before the window's loop first ran (a script's click, a quick user):
  // the conversion reads each log itself, and a reading beside it would hold the log it
  // converts (opened unshared on Windows, locked on POSIX), failing it as held by another
  // program.
  if (conversion_.running() || inputClosed_) {
    unread_ = kNotReadConvertFirst;
    for (int n = 1; n <= channelRows(); ++n) showTrace(n);
    return;
  }
  traces_.reset();
  unread_.clear();
  std::string err;
  if (!reading_.start(state_.logPath, buckets, &err, seams)) {
    unread_ = "not read: " + err;
  } else {
    // The bar shows the reading, in thousandths of the log.
    showStatus(statusText(), statusAbout(), kReadingSteps);
    view_.nameProgress(kProgressReading);
  }
  for (int n = 1; n <= channelRows(); ++n) showTrace(n);
}

void WindowModel::takeReading() {
  ReadingNews news = reading_.take();
  if (news.progressed && news.size > 0)
    setProgress(static_cast<int32_t>(
        std::min<uint64_t>(news.bytesRead * kReadingSteps / news.size, kReadingSteps)));
  if (!news.found) return;
  LogFound& found = *news.found;
  // The window shows the header it opened; a log changed since then shows no traces.
  if (!found.read) {
    unread_ = found.error.empty() ? "not read" : "not read: " + found.error;
  } else if (found.log.header.headerLine != state_.log.headerLine ||
             found.log.header.headerFound != state_.log.headerFound) {
    unread_ = "not read: the log changed since it was opened";
  } else {
    traces_ = std::move(found.log.traces);
    state_.logRows = found.log.rows;
    state_.logCounted = true;
  }
  // The bar, back at 0, runs for the export's rows from here on.
  showStatus(statusText(), statusAbout(), progressMaximum());
  view_.nameProgress(kProgressName);
  for (int n = 1; n <= channelRows(); ++n) showTrace(n);
}

void WindowModel::tellNotice() {
  if (state_.notice.empty()) return;
  const std::string notice = std::move(state_.notice);
  state_.notice.clear();
  view_.showError(notice);
}

void WindowModel::checkBoxClicked(int n, bool checked) {
  if (inputClosed_ || n < 1 || n > channelRows()) return;
  state_.channelTable[n].enabled = checked ? 1 : 0;
  showTrace(n);
}

void WindowModel::swatchClicked(int n) {
  if (inputClosed_ || n < 1 || n > channelRows()) return;
  const int32_t current = state_.channelTable[n].color;
  const int32_t chosen =
      view_.chooseColor(current < 0 ? 0 : current, "Channel " + std::to_string(n) + " colour");
  if (chosen < 0) return;
  state_.channelTable[n].color = chosen;
  view_.showSwatch(n, chosen);
  showTrace(n);
}

void WindowModel::reset() {
  if (inputClosed_) return;
  applyChannelDefaults(state_.channelTable);
  nameChannelsFromHeader(state_.log, state_.channelTable);
  showAll();
}

WindowModel::WindowModel(ProgramState& state, WindowView& view)
    : state_(state),
      view_(view),
      reading_([&view] { view.wake(); }),
      conversion_([&view] { view.wake(); }) {}

WindowModel::~WindowModel() = default;

void WindowModel::convert(const FaultSeams& seams) {
  if (inputClosed_) return;
  // Clicks and keys made while the logs are converted must not change what is then saved,
  // nor press Convert a second time; the window shows so, and says what it does.
  inputClosed_ = true;
  view_.showInputClosed(true);
  // The conversion reads each log itself: a reading still running gives way.
  if (reading_.running()) {
    reading_.stop();
    unread_ = kNotReadConvertFirst;
    for (int n = 1; n <= channelRows(); ++n) showTrace(n);
    showStatus(statusText(), statusAbout(), progressMaximum());
  }
  for (int n = 1; n <= channelRows(); ++n) {
    state_.channelTable[n].name = oneLine(view_.editText(nameFieldId(n)));
    state_.channelTable[n].unit = oneLine(view_.editText(unitFieldId(n)));
  }
  BatchJob job;
  job.logs =
      state_.batchLogs.size() > 1 ? state_.batchLogs : std::vector<std::string>{state_.logPath};
  if (converted_.size() != job.logs.size()) {
    converted_.assign(job.logs.size(), false);
    rowsWritten_.assign(job.logs.size(), 0);
    exportsWritten_.assign(job.logs.size(), std::string());
    takenOut_.assign(job.logs.size(), std::string());
  }
  for (size_t i = 0; i < job.logs.size(); ++i)
    if (stillToConvert(i)) job.pending.push_back(i);
  job.table = state_.channelTable;
  job.headerFound = state_.log.headerFound;
  job.headerLine = state_.log.headerLine;
  job.firstCounted = state_.logCounted;
  job.firstMaximum = progressMaximum();
  job.showNames = job.logs.size() > 1;
  job.exportFolder = exportFolder_;
  job.seams = seams;
  view_.nameProgress(kProgressConverting);
  // Several logs are named in their turn by the worker; one is named here.
  if (!job.showNames)
    showStatus("Converting " + filePart(state_.logPath), state_.logPath, progressMaximum());
  failures_.clear();
  stopped_ = false;
  state_.convertUnfinished = true;
  conversion_.start(std::move(job));
}

void WindowModel::showStatus(const std::string& text, const std::string& logPath, int32_t maximum) {
  shownMaximum_ = maximum;
  shownRows_ = 0;
  view_.showStatus(text, logPath, maximum);
}

void WindowModel::setProgress(int32_t rows) {
  shownRows_ = rows;
  view_.setProgress(rows);
}

void WindowModel::logsDropped(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  if (inputClosed_ || conversion_.running()) {
    // Said in the name field; the indicator stays where it is.
    const int32_t rows = shownRows_;
    showStatus(kDropRefused, state_.logPath, shownMaximum_);
    setProgress(rows);
    return;
  }
  inputClosed_ = true;  // the window is closing: nothing more is taken
  reading_.stop();
  state_.droppedLogs = paths;
  view_.requestClose();
}

void WindowModel::takeNews() {
  if (reading_.running()) takeReading();
  if (!conversion_.running()) return;
  BatchNews news = conversion_.take();
  if (news.statusChanged) showStatus(news.status, news.statusPath, news.maximum);
  if (news.progressChanged) setProgress(news.rows);
  // The window may have closed meanwhile (a close handled while it painted): then the news
  // of a stopped conversion is dropped.
  if (stopped_) return;
  takeOutcomes(news.outcomes);
  if (news.finished) finishConverting();
}

void WindowModel::stopConverting() {
  reading_.stop();
  if (!conversion_.running()) return;
  stopped_ = true;
  // What the worker told before it stopped, taken or not, is what the conversion did.
  BatchNews news = conversion_.stop();
  takeOutcomes(news.outcomes);
  reportConversion(kStoppedByTheClose);
}

void WindowModel::takeOutcomes(std::vector<LogOutcome>& outcomes) {
  for (LogOutcome& outcome : outcomes) {
    if (outcome.reason.empty()) {
      converted_[outcome.index] = true;
      rowsWritten_[outcome.index] = outcome.rows;
      exportsWritten_[outcome.index] = outcome.exportPath;
    } else {
      // No Convert of this batch could convert it: named now, and not tried again.
      if (outcome.otherChannels) takenOut_[outcome.index] = outcome.reason;
      failures_.push_back(std::move(outcome));
    }
  }
}

void WindowModel::reportConversion(const std::string& unfinished) {
  ConvertReport report;
  report.made = true;
  const std::vector<std::string> logs =
      state_.batchLogs.size() > 1 ? state_.batchLogs : std::vector<std::string>{state_.logPath};
  for (size_t i = 0; i < logs.size(); ++i) {
    if (i < converted_.size() && converted_[i]) {
      report.written.push_back({logs[i], rowsWritten_[i], exportsWritten_[i]});
      continue;
    }
    std::string why = i < takenOut_.size() && !takenOut_[i].empty() ? takenOut_[i] : unfinished;
    for (const LogOutcome& failure : failures_)
      if (failure.index == i) why = failure.reason;
    report.left.emplace_back(logs[i], why);
  }
  state_.convertReport = std::move(report);
}

namespace {

// text with its first letter (ASCII: the program's own words) made a capital.
std::string capitalized(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

}  // namespace

void WindowModel::finishConverting() {
  const bool batch = state_.batchLogs.size() > 1;
  // A log the worker could not get to (it ran out of memory between logs) is not converted.
  for (size_t i = 0; i < converted_.size(); ++i) {
    bool reported = false;
    for (const LogOutcome& failure : failures_) reported = reported || failure.index == i;
    if (stillToConvert(i) && !reported) {
      LogOutcome unreached;
      unreached.index = i;
      unreached.reason = kNotEnoughMemory;
      failures_.push_back(std::move(unreached));
    }
  }
  reportConversion(kNotEnoughMemory);
  // Every log converted, or taken out of the batch by an earlier Convert (then named again by
  // the notification, and the run is unfinished).
  if (failures_.empty()) {
    state_.convertUnfinished = !state_.convertReport.left.empty();
    const std::vector<WrittenExport>& written = state_.convertReport.written;
    // Input stays shut out: the close request ends the loop, whatever else is queued.
    if (view_.notificationsShown() || written.empty()) {
      view_.requestClose();
      return;
    }
    // Nothing else will say what was written: the status bar does, for a moment.
    showStatus(writtenStatus(state_.convertReport), written.front().exportPath, shownMaximum_);
    setProgress(shownMaximum_);
    view_.requestCloseAfter(kWrittenShownMs);
    return;
  }
  bool folderRefused = false;
  for (const LogOutcome& failure : failures_)
    folderRefused = folderRefused || failure.folderRefused;
  std::string message;
  if (batch) {
    message =
        failures_.size() == 1 ? "This log was not converted:" : "These logs were not converted:";
    bool tookOut = false;
    for (const LogOutcome& failure : failures_) {
      message += "\n" + filePart(state_.batchLogs[failure.index]) + ": " + failure.reason;
      tookOut = tookOut || failure.otherChannels;
    }
    if (tookOut)
      message += std::string("\n\nA log whose channels differ is taken out of this batch") +
                 (nothingLeft() ? "." : "; Convert converts the others.");
    if (folderRefused)
      message += "\n\nChoose a folder to write the exports that could not be written there.";
  } else {
    // "Cannot create the export PATH: ...", or "The log PATH could not be read: ...".
    const LogOutcome& failure = failures_.front();
    message = failure.exportFailed ? capitalized(failure.reason)
                                   : aboutTheLog(state_.logPath, failure.reason);
    if (folderRefused) message += "\n\nChoose a folder to write the export there instead.";
  }
  // The status bar says what is left to convert.
  if (batch) showStatus(statusText(), statusAbout(), progressMaximum());
  // Input made meanwhile is dropped; then the window takes input again, so the user can fix
  // the cause and convert again, or close it.
  view_.dropQueuedInput();
  inputClosed_ = false;
  view_.showInputClosed(false);
  view_.nameProgress(kProgressName);
  if (!batch) showStatus(statusText(), statusAbout(), progressMaximum());
  setProgress(0);
  if (folderRefused) {
    // A folder chosen takes these exports and every later one; what is left converts at once.
    std::string start;
    for (const LogOutcome& failure : failures_)
      if (failure.folderRefused && start.empty()) start = directoryPart(failure.exportPath);
    if (start.size() > 1 && isFolderSeparator(start.back())) start.pop_back();
    const std::string folder = view_.showErrorOfferingFolder(message, start);
    if (!folder.empty()) {
      exportFolder_ = folder;
      convert();
    }
    return;
  }
  view_.showError(message);
  // Only logs taken out of the batch are left: no Convert can do more, and the window closes
  // (the notification names them again).
  if (batch && nothingLeft()) {
    inputClosed_ = true;
    view_.requestClose();
  }
}

bool WindowModel::stillToConvert(size_t i) const {
  return !converted_[i] && (i >= takenOut_.size() || takenOut_[i].empty());
}

bool WindowModel::nothingLeft() const {
  for (size_t i = 0; i < converted_.size(); ++i)
    if (stillToConvert(i)) return false;
  return true;
}

}  // namespace quorvel
