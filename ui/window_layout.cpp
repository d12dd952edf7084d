#include "window_layout.h"

#include <algorithm>

#include "colour_name.h"
#include "one_line.h"
#include "version.h"

namespace quorvel {

// The literals are joined at compile time, so QUORVEL_VERSION must itself be a string literal.
const char kWindowTitle[] = "Quorvel V" QUORVEL_VERSION;
const char kChooseLogTitle[] = "Choose a ZT-2 CSV file";
const char kMessageCaption[] = "Quorvel";

std::vector<ControlSpec> windowControls(int32_t fieldCount) {
  std::vector<ControlSpec> controls = {
      {kInUseHeadingId, ControlKind::kHeading, 10, 10, 50, 20, "In use", 0},
      {kNameHeadingId, ControlKind::kHeading, 70, 10, 150, 20, "Fieldname", 0},
      {kUnitHeadingId, ControlKind::kHeading, 230, 10, 50, 20, "Unit", 0},
      {kColorHeadingId, ControlKind::kHeading, 290, 10, 50, 20, "Color", 0},
      {kTraceHeadingId, ControlKind::kHeading, 350, 10, kTraceWidth, 20, "Trace", 0},
  };
  const int rows = lastChannel(fieldCount);
  // Channels count from 1, because channel 0 marks the headings and buttons, which belong to no
  // row.
  for (int n = 1; n <= rows; ++n) {
    // Rows are 30 pixels apart: row 1 starts at 40, row 9 at 280.
    const int y = 30 * n + 10;
    controls.push_back({checkBoxId(n), ControlKind::kCheckBox, 25, y, 20, 20, "", n});
    controls.push_back({nameFieldId(n), ControlKind::kEdit, 70, y, 150, 20, "", n});
    controls.push_back({unitFieldId(n), ControlKind::kEdit, 230, y, 50, 20, "", n});
    controls.push_back({swatchId(n), ControlKind::kSwatch, 305, y, 20, 20, "", n});
    controls.push_back({traceId(n), ControlKind::kTrace, 350, y, kTraceWidth, 20, "", n});
  }
  // The buttons stand 40 pixels below the top of the last row (N = fieldCount), or at 50.
  const int buttonY = 30 * (fieldCount >= 2 ? rows + 1 : 1) + 20;
  // Convert and Reset must stay the last two, in this order: fitWindow finds Convert by its place
  // from the end.
  controls.push_back({kConvertId, ControlKind::kButton, 70, buttonY, 150, 30, "Convert", 0});
  controls.push_back({kResetId, ControlKind::kButton, 230, buttonY, 50, 30, "Reset", 0});
  return controls;
}

WindowFit fitWindow(int32_t fieldCount, int maxClientHeight, int scrollBarWidth,
                    int maxClientWidth) {
  const int rows = lastChannel(fieldCount);
  const int content = 30 * rows;
  const std::vector<ControlSpec> controls = windowControls(fieldCount);
  // The Convert button is the last but one control (Reset is the last); its lower edge is all
  // that is needed of it.
  const std::size_t convert = controls.size() - 2;
  const int buttonsBottom = controls[convert].y + controls[convert].height;
  // Below the buttons down to the status bar: nothing (nine rows) or empty room.
  const int room = kClientHeight - kStatusRoom - buttonsBottom;
  const int clientWidth = std::clamp(maxClientWidth, kClientMinimumWidth, kClientWidth);
  // The band with a sideways scroll bar sidewaysBar high below its rows (which pushes the
  // buttons down into the empty room, then the window taller), fitted to the height.
  auto fit = [&](int sidewaysBar) {
    const int needed = kClientHeight + std::max(0, sidewaysBar - room);
    const int roomLeft = std::max(0, room - sidewaysBar);
    const int cut = std::max(0, needed - maxClientHeight);
    const int roomCut = std::min(cut, roomLeft);
    const int rowsCut = rows > 0 ? std::min(cut - roomCut, std::max(0, content - 30)) : 0;
    // The traces end 10 pixels before the window's edge, or two before the upright scroll bar.
    const int traceRoom = clientWidth - 350 - (rowsCut > 0 ? scrollBarWidth + 2 : 10);
    WindowFit f{};
    f.clientHeight = needed - roomCut - rowsCut;
    f.rowsHeight = content + sidewaysBar - rowsCut;
    f.rowsContentHeight = content;
    f.buttonsRaise = rowsCut - sidewaysBar;
    f.traceWidth = std::clamp(traceRoom, kTraceMinimumWidth, kTraceWidth);
    f.clientWidth = clientWidth;
    f.rowsContentWidth = clientWidth + (rows > 0 ? std::max(0, kTraceMinimumWidth - traceRoom) : 0);
    f.sidewaysBar = sidewaysBar;
    return f;
  };
  const WindowFit upright = fit(0);
  // Too narrow even for the narrowest traces: the band scrolls sideways too (no band for a
  // log without rows).
  if (rows == 0 || upright.rowsContentWidth == clientWidth) return upright;
  return fit(std::max(1, scrollBarWidth));
}

ControlSpec fittedPlace(const ControlSpec& control, const WindowFit& fit) {
  ControlSpec placed = control;
  if (control.kind == ControlKind::kTrace || control.id == kTraceHeadingId)
    placed.width = fit.traceWidth;
  if (control.channel != 0)
    placed.y -= kRowsTop;
  else if (control.kind == ControlKind::kButton)
    placed.y -= fit.buttonsRaise;
  return placed;
}

bool takesFocus(ControlKind kind) {
  return kind != ControlKind::kHeading && kind != ControlKind::kTrace;
}

// On false, kind is left untouched and channel is 0.
bool decodeControlId(int id, ControlKind* kind, int* channel) {
  *channel = 0;
  switch (id) {
    case kInUseHeadingId:
    case kNameHeadingId:
    case kUnitHeadingId:
    case kColorHeadingId:
    case kTraceHeadingId:
      *kind = ControlKind::kHeading;
      return true;
    case kConvertId:
    case kResetId:
      *kind = ControlKind::kButton;
      return true;
    default:
      break;
  }
  // The last digit is the channel and the rest gives the column: 124 is an edit field of channel
  // 4. These ranges must agree with checkBoxId, nameFieldId, unitFieldId, swatchId and traceId.
  const int n = id % 10;
  if (id > 160 && id < 170) {
    *kind = ControlKind::kTrace;
    *channel = n;
    return true;
  }
  // Ids ending in 0, such as 110, name no channel.
  if (id < 101 || id > 139 || n == 0) return false;
  *channel = n;
  switch (id / 10) {
    case 10:
      *kind = ControlKind::kCheckBox;
      return true;
    case 11:
    case 12:
      *kind = ControlKind::kEdit;
      return true;
    default:
      *kind = ControlKind::kSwatch;
      return true;
  }
}

std::string nameFieldNote(const std::string& typed) {
  const std::string name = oneLine(typed);
  const std::string label = deriveLabel(name);
  // An empty note means the name is exported just as typed, once made one line.
  return label == name ? std::string() : "exported as " + label;
}

std::string controlText(const ControlSpec& control) {
  // In Win32 button text, the ampersand makes the next letter the Alt access key; accessibleName
  // leaves it out.
  if (control.kind == ControlKind::kButton) return "&" + control.caption;
  return control.caption;
}

std::string accessibleName(const ControlSpec& control) {
  if (control.channel == 0) return control.caption;
  const std::string channel = "Channel " + std::to_string(control.channel);
  switch (control.kind) {
    case ControlKind::kCheckBox:
      return channel + " in use";
    case ControlKind::kEdit:
      // Both text fields of a row share one kind, so only the id tells name from unit.
      return channel + (control.id == nameFieldId(control.channel) ? " name" : " unit");
    case ControlKind::kSwatch:
      return channel + " colour";
    case ControlKind::kTrace:
      return channel + " trace";
    default:
      return control.caption;
  }
}

std::string accessibleDescription(const ControlSpec& control, const ChannelSettings& channel) {
  if (control.kind != ControlKind::kSwatch) return {};
  // The nearest common colour's name, then the exact values; 0x00BBGGRR: red in the lowest byte.
  const auto color = static_cast<uint32_t>(channel.color);
  // For 0x00FF8000 this gives red 0, green 128, blue 255.
  return nearestColourName(channel.color) + ", red " + std::to_string(color & 0xFF) + ", green " +
         std::to_string((color >> 8) & 0xFF) + ", blue " + std::to_string((color >> 16) & 0xFF);
}

}  // namespace quorvel
