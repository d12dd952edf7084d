#include "window_model.h"

#include <algorithm>
#include <limits>

#include "conversion.h"
#include "log_reader.h"
#include "one_line.h"
#include "paths.h"
#include "version.h"

namespace quorvel {

const char kWindowTitle[] = "Quorvel V" QUORVEL_VERSION;
const char kChooseLogTitle[] = "Choose a ZT-2 CSV file";
const char kMessageCaption[] = "Quorvel";

std::vector<ControlSpec> windowControls(int32_t fieldCount) {
  std::vector<ControlSpec> controls = {
      {kInUseHeadingId, ControlKind::kHeading, 10, 10, 50, 20, "In use", 0},
      {kNameHeadingId, ControlKind::kHeading, 70, 10, 150, 20, "Fieldname", 0},
      {kUnitHeadingId, ControlKind::kHeading, 230, 10, 50, 20, "Unit", 0},
      {kColorHeadingId, ControlKind::kHeading, 290, 10, 50, 20, "Color", 0},
  };
  const int rows = lastChannel(fieldCount);
  for (int n = 1; n <= rows; ++n) {
    const int y = 30 * n + 10;
    controls.push_back({checkBoxId(n), ControlKind::kCheckBox, 25, y, 20, 20, "", n});
    controls.push_back({nameFieldId(n), ControlKind::kEdit, 70, y, 150, 20, "", n});
    controls.push_back({unitFieldId(n), ControlKind::kEdit, 230, y, 50, 20, "", n});
    controls.push_back({swatchId(n), ControlKind::kSwatch, 305, y, 20, 20, "", n});
  }
  // The buttons stand 40 pixels below the top of the last row (N = fieldCount), or at 50.
  const int buttonY = 30 * (fieldCount >= 2 ? rows + 1 : 1) + 20;
  controls.push_back({kConvertId, ControlKind::kButton, 70, buttonY, 150, 30, "Convert", 0});
  controls.push_back({kResetId, ControlKind::kButton, 230, buttonY, 50, 30, "Reset", 0});
  return controls;
}

bool takesFocus(ControlKind kind) {
  return kind == ControlKind::kCheckBox || kind == ControlKind::kEdit ||
         kind == ControlKind::kButton;
}

bool decodeControlId(int id, ControlKind* kind, int* channel) {
  *channel = 0;
  switch (id) {
    case kInUseHeadingId:
    case kNameHeadingId:
    case kUnitHeadingId:
    case kColorHeadingId: *kind = ControlKind::kHeading; return true;
    case kConvertId:
    case kResetId: *kind = ControlKind::kButton; return true;
    default: break;
  }
  const int n = id % 10;
  if (id < 101 || id > 139 || n == 0) return false;
  *channel = n;
  switch (id / 10) {
    case 10: *kind = ControlKind::kCheckBox; return true;
    case 11:
    case 12: *kind = ControlKind::kEdit; return true;
    default: *kind = ControlKind::kSwatch; return true;
  }
}

std::string accessibleName(const ControlSpec& control) {
  if (control.channel == 0) return control.caption;
  const std::string channel = "Channel " + std::to_string(control.channel);
  switch (control.kind) {
    case ControlKind::kCheckBox: return channel + " in use";
    case ControlKind::kEdit:
      return channel + (control.id == nameFieldId(control.channel) ? " name" : " unit");
    case ControlKind::kSwatch: return channel + " colour";
    default: return control.caption;
  }
}

std::string accessibleDescription(const ControlSpec& control, const ChannelSettings& channel) {
  if (control.kind != ControlKind::kSwatch) return {};
  // 0x00BBGGRR: red in the lowest byte.
  const auto color = static_cast<uint32_t>(channel.color);
  return "red " + std::to_string(color & 0xFF) + ", green " + std::to_string((color >> 8) & 0xFF) +
         ", blue " + std::to_string((color >> 16) & 0xFF) + "; click to choose another";
}

bool paintProgressNow(int64_t msSinceLastPaint, int32_t rows, int32_t maximum) {
  return msSinceLastPaint >= kRepaintIntervalMs || rows <= 0 || rows >= maximum;
}

int WindowModel::channelRows() const { return lastChannel(state_.log.fieldCount); }

std::string WindowModel::statusFileName() const { return filePart(state_.logPath); }

int32_t progressMaximumFor(size_t rows) {
  return static_cast<int32_t>(std::min<size_t>(rows, std::numeric_limits<int32_t>::max()));
}

int32_t WindowModel::progressMaximum() const { return progressMaximumFor(state_.logRows); }

void WindowModel::showAll() {
  for (int n = 1; n <= channelRows(); ++n) view_.showChannel(n, state_.channelTable[n]);
}

void WindowModel::checkBoxClicked(int n, bool checked) {
  if (inputClosed_ || n < 1 || n > channelRows()) return;
  state_.channelTable[n].enabled = checked ? 1 : 0;
}

void WindowModel::swatchClicked(int n) {
  if (inputClosed_ || n < 1 || n > channelRows()) return;
  const int32_t current = state_.channelTable[n].color;
  const int32_t chosen = view_.chooseColor(current < 0 ? 0 : current);
  if (chosen < 0) return;
  state_.channelTable[n].color = chosen;
  view_.showSwatch(n, chosen);
}

void WindowModel::reset() {
  if (inputClosed_) return;
  applyChannelDefaults(state_.channelTable);
  nameChannelsFromHeader(state_.log, state_.channelTable);
  for (int n = 1; n <= channelRows(); ++n) view_.showChannel(n, state_.channelTable[n]);
}

std::string WindowModel::convertOne(size_t index, const std::string& counted) {
  const std::string& path = index < state_.batchLogs.size() ? state_.batchLogs[index]
                                                            : state_.logPath;
  const bool first = index == 0;
  ProgramState request;
  request.logPath = path;
  request.exportPath = exportPathFor(path);
  request.channelTable = state_.channelTable;
  // Once the log's header is read again: it must be the header the window shows; then the
  // window's choices, channel by channel position, as the saved settings give them.
  std::string refusal;
  auto prepare = [&](ProgramState& read, std::string* why) {
    if (read.log.headerFound != state_.log.headerFound ||
        read.log.headerLine != state_.log.headerLine) {
      *why = first ? "changed since it was opened; open it again"
                   : "its channels differ from the first log's; open it on its own";
      refusal = *why;
      return false;
    }
    read.channelTable = state_.channelTable;
    return true;
  };
  bool statusShown = first && counted.empty();  // a single log: the status bar is as built
  auto progress = [&](int32_t rows, size_t expected) {
    if (!statusShown) {
      view_.showStatus(counted, progressMaximumFor(expected));
      statusShown = true;
    }
    view_.setProgress(rows);
  };
  if (!statusShown) {
    // The first log's rows were counted when it was opened; another's when it is read.
    view_.showStatus(counted, first ? progressMaximum() : 0);
    statusShown = first;
  }
  std::string err;
  switch (convertLogFile(request, prepare, progress, &err)) {
    case ConversionFailure::kNone: return {};
    case ConversionFailure::kPrepare: return refusal.empty() ? err : refusal;
    case ConversionFailure::kLog: return "could not be read: " + err;
    case ConversionFailure::kExport: break;
  }
  return "the export " + request.exportPath + " could not be written: " + err;
}

std::vector<std::string> WindowModel::convertBatch() {
  const std::vector<std::string>& logs = state_.batchLogs;
  if (converted_.size() != logs.size()) converted_.assign(logs.size(), false);
  std::vector<std::string> failures;
  for (size_t i = 0; i < logs.size(); ++i) {
    if (converted_[i]) continue;
    const std::string name = filePart(logs[i]);
    const std::string counted =
        name + " (" + std::to_string(i + 1) + " of " + std::to_string(logs.size()) + ")";
    const std::string failure = convertOne(i, counted);
    if (!failure.empty()) {
      failures.push_back(name + ": " + failure);
      continue;
    }
    converted_[i] = true;
  }
  view_.showStatus(statusFileName(), progressMaximum());
  return failures;
}

void WindowModel::convert() {
  if (inputClosed_) return;
  // Clicks and keys queued while the export runs must not change what is then saved, nor
  // press Convert a second time.
  inputClosed_ = true;
  for (int n = 1; n <= channelRows(); ++n) {
    state_.channelTable[n].name = oneLine(view_.editText(nameFieldId(n)));
    state_.channelTable[n].unit = oneLine(view_.editText(unitFieldId(n)));
  }
  deriveLabels(state_.channelTable, state_.log.fieldCount);
  std::string message;
  if (state_.batchLogs.size() > 1) {
    const std::vector<std::string> failures = convertBatch();
    if (failures.empty()) {
      view_.requestClose();
      return;
    }
    message = failures.size() == 1 ? "This log was not converted:" : "These logs were not converted:";
    for (const std::string& failure : failures) message += "\n" + failure;
  } else {
    const std::string failure = convertOne(0, {});
    if (failure.empty()) {
      // Input stays shut out: the close request ends the loop, whatever else is queued.
      view_.requestClose();
      return;
    }
    // "The export PATH could not be written: ...", or "The log PATH could not be read: ...".
    message = failure.rfind("the export ", 0) == 0 ? "T" + failure.substr(1)
                                                   : "The log " + state_.logPath + " " + failure;
  }
  // The input queued meanwhile is dropped; then the window takes input again, so the user can
  // fix the cause and convert again, or close it.
  view_.dropQueuedInput();
  inputClosed_ = false;
  view_.setProgress(0);
  view_.showError(message);
}

}  // namespace quorvel
