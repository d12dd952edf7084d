// The settings window's layout, the same in every window: which controls it has and where (for
// a log of a given field count), their identifiers, what a screen reader calls them, and the
// status bar's fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "channel_table.h"

namespace quorvel {

// The window: its title, and its client area in pixels at 96 DPI.
extern const char kWindowTitle[];
// The open-file dialog's title, and the caption of every message box.
extern const char kChooseLogTitle[];
extern const char kMessageCaption[];
// The table's controls take the left 370 pixels; the channels' traces the column beside them.
inline constexpr int kClientWidth = 500;
inline constexpr int kClientHeight = 370;

// Control identifiers that are not per channel.
inline constexpr int kInUseHeadingId = 3;
inline constexpr int kNameHeadingId = 1;
inline constexpr int kUnitHeadingId = 2;
inline constexpr int kColorHeadingId = 4;
inline constexpr int kTraceHeadingId = 5;
inline constexpr int kConvertId = 140;
inline constexpr int kResetId = 150;

// Identifiers of row n's controls (n = 1 .. 9).
inline int checkBoxId(int n) { return 100 + n; }
inline int nameFieldId(int n) { return 110 + n; }
inline int unitFieldId(int n) { return 120 + n; }
inline int swatchId(int n) { return 130 + n; }
inline int traceId(int n) { return 160 + n; }

enum class ControlKind {
  kHeading,   // static text, centred
  kCheckBox,  // two states, no caption
  kEdit,      // one line, sunken border
  kSwatch,    // a 20 x 20 button showing the colour: a Tab stop after the row's unit, pressed
              // by a left click, Space or Enter
  kButton,    // push button
  kTrace,     // a picture of the channel's values over the log's rows (trace_picture.h): takes
              // no focus; a screen reader finds it by its name and hears its description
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

// The band that holds the channel rows, from kRowsTop down to 5 pixels below the last row. A
// row control lies in the band at its table place less kRowsTop (row 1's at 5).
inline constexpr int kRowsTop = 35;

// How the window fits a screen: its client area and its rows' band, at 96 DPI.
struct WindowFit {
  int clientHeight;       // kClientHeight where the whole window fits
  int rowsHeight;         // the band's height, its sideways scroll bar included
  int rowsContentHeight;  // the height of every row together (30 each)
  int buttonsRaise;       // how far the buttons stand above their table place (below it, where
                          // negative: under a band that scrolls sideways)
  int traceWidth;         // the traces' width (and their heading's): narrower than kTraceWidth
                          // where the band's scroll bar would otherwise lie over their right
                          // end, or the screen is narrow
  int clientWidth;        // kClientWidth where the whole window fits
  int rowsContentWidth;   // the width of the rows together: clientWidth, or more where the
                          // band scrolls sideways
  int sidewaysBar;        // the height of the band's sideways scroll bar, where it has one
  // Whether the band shows fewer rows than there are, and scrolls.
  bool scrolls() const { return rowsHeight - sidewaysBar < rowsContentHeight; }
  // Whether the band shows the rows' right end only when scrolled sideways.
  bool scrollsSideways() const { return sidewaysBar > 0; }
};

// The narrowest the traces get before the rows scroll sideways, and the narrowest client area
// (the buttons and the status bar's name field whole), at 96 DPI.
inline constexpr int kTraceMinimumWidth = 40;
inline constexpr int kClientMinimumWidth = 290;

// The window for a log of fieldCount fields in a client area at most maxClientWidth wide and
// maxClientHeight high: the table's window, point for point, where it fits. Too short: the
// empty room below the buttons goes first, then the band shortens and scrolls (the headings,
// the buttons and the status bar stay whole and in view), down to one row; on a screen too
// short even for that the window is taller than maxClientHeight. Too narrow: the traces narrow,
// down to kTraceMinimumWidth, then the band scrolls sideways (its scroll bar below the rows,
// scrollBarWidth high), down to kClientMinimumWidth. scrollBarWidth is the width of the band's
// scroll bars; the upright one lies along the window's right edge while the band scrolls.
WindowFit fitWindow(int32_t fieldCount, int maxClientHeight, int scrollBarWidth = 0,
                    int maxClientWidth = kClientWidth);

// Where a control stands in its parent under that fit: a row control's y in the band (before
// any scrolling), a button's raised by buttonsRaise, a trace and its heading traceWidth wide;
// the other headings where the table puts them.
ControlSpec fittedPlace(const ControlSpec& control, const WindowFit& fit);

// Whether controls of that kind take the keyboard focus.
bool takesFocus(ControlKind kind);

// The side of a colour swatch, in pixels at 96 DPI.
inline constexpr int kSwatchSide = 20;
// The width of a channel's trace, and of the column that holds them, at 96 DPI.
inline constexpr int kTraceWidth = 140;

// What a control identifier stands for: its kind and channel (0 for the headings and
// buttons). False for an identifier that is no control of the window.
bool decodeControlId(int id, ControlKind* kind, int* channel);

// What a name field tells of the text typed into it: "exported as Engine_speed" where the
// export's column gets another label (a space becomes "_", a "-" goes), else nothing. Its
// tooltip and its description for a screen reader, in both windows.
std::string nameFieldNote(const std::string& typed);

// What "Reset" does, as its tooltip and its description for a screen reader.
inline constexpr char kResetNote[] = "Brings back the built-in settings and the log's own names";
// The button a failure message offers beside its close button where an export's folder may not
// be written ("Choose a folder...", Alt+C pressing it: both toolkits underline the letter after
// the &), and the title of the folder chooser it opens.
inline constexpr char kChooseFolder[] = "&Choose a folder...";
inline constexpr char kChooseFolderTitle[] = "Choose a folder for the exports";

// The text a control is created with: its caption, and for "Convert" and "Reset" the
// platform's mark ("&Convert") that makes Alt with the caption's first letter press them (Alt+C,
// Alt+R); both toolkits show "Convert" and "Reset", underlining the letter as their style does.
std::string controlText(const ControlSpec& control);

// What a screen reader says for a control: a name ("Channel 3 in use", "Convert") and, where it
// helps, a description (a swatch's colour in words). Names are never shown.
std::string accessibleName(const ControlSpec& control);
std::string accessibleDescription(const ControlSpec& control, const ChannelSettings& channel);
// The status bar's progress for a screen reader (its name field is named by what it shows).
inline constexpr char kProgressName[] = "Export progress";
// Its name while the window reads the shown log, and while "Convert" runs.
inline constexpr char kProgressReading[] = "Reading the log";
inline constexpr char kProgressConverting[] = "Converting";

// The status bar: the name field, 200 pixels from the left edge, then the progress field from
// there to the window's right edge (300 pixels at 96 DPI), at least 18 pixels high, no size
// grip; the progress indicator lies in field 1 with these margins, so that it ends inside the
// window and looks full only when it is.
inline constexpr int kStatusFieldWidth = 200;
inline constexpr int kStatusMinimumHeight = 18;
// The room below the buttons of a nine-channel window (370 - 350): a status bar no taller
// covers no control, whatever height the system's theme would give it.
inline constexpr int kStatusRoom = 20;
struct Margins {
  int left, top, right, bottom;
};
inline constexpr Margins kProgressMargins{2, 3, 6, 3};

}  // namespace quorvel
