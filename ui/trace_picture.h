// A channel's trace as the windows show it, free of any toolkit: what each pixel column of the
// picture draws (trace_picture), and the words a screen reader and the tooltip give for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "channel_trace.h"

namespace quorvel {

// The colour a trace is drawn in while its channel is not in use (0x00BBGGRR).
inline constexpr int32_t kTraceUnusedColor = 0x00A0A0A0;

// How much two colours (0x00BBGGRR) stand apart, as the web's accessibility guidelines reckon
// it from their relative luminance: 1 for the same colour up to 21 for black and white.
double contrastRatio(int32_t a, int32_t b);

// The least contrast a trace keeps against its box's background: the usual theme's white keeps
// the sample's gold and green traces (1.4), a pure yellow or white one (1.1, 1) goes on black.
inline constexpr double kTraceContrastFloor = 1.3;

// The background of a trace drawn in color, in a window whose own background (its theme's) is
// window (both 0x00BBGGRR): the window's where the colour stands out from it by
// kTraceContrastFloor, else black or white, whichever it stands out from more (at least 4.5).
// So every colour shows in any theme: a black channel in a high-contrast black theme gets a
// white box, a white one in the usual theme a black box.
int32_t traceBackground(int32_t color, int32_t window);

// One pixel column of the picture: the rows top to bottom (0 at the top) are drawn; nothing
// where drawn is false (the rows under it held no number).
struct TraceColumn {
  int top = 0;
  int bottom = 0;
  bool drawn = false;
};

// The picture of trace in width x height pixels: each column shows the least and the greatest
// number of the rows under it, the log's greatest number at row 0 and its least at height - 1;
// neighbouring columns are joined, so that a line has no gaps. A constant channel is a line
// across the middle. Empty for a picture of no pixels; every column undrawn for a trace
// without numbers.
std::vector<TraceColumn> traceColumns(const ChannelTrace& trace, int width, int height);

// The words of a trace while the log is being read (traceWords(nullptr)): the windows draw
// such a trace as "reading", over a light hatch, unlike one read that holds no number.
inline constexpr char kNotReadYet[] = "not read yet";
// What the picture says meanwhile.
inline constexpr char kReadingMark[] = "reading";

// What a trace says in words, its shape and range as a listener can picture them, then how
// many values it holds: "rises from 800 to 7,200, falls back at 60 %; 3,000 values",
// "constant 0, 3,000 values", "no numbers"; rows without a number are added ("..., 12 not
// numbers"). Null: the log is still being read ("not read yet").
std::string traceWords(const ChannelTrace* trace);

// The shape of a trace whose numbers are not all one value, from its envelope alone (no
// second reading), with where it happens as a share of the log: "rises from A to B", "falls
// from A to B", "steps from A to B at 75 %", "one spike from A to B at 40 %", "3 spikes from A
// to B", "one drop from A to B at 40 %", "rises from A to B, falls back at 60 %", "falls from
// A to B, rises back at 60 %", "rises and falls 9 times between A and B", "noise between A and
// B", else "varies between A and B".
std::string traceShape(const ChannelTrace& trace);

// A number as the words give it: the shortest text that reads back as the same double
// ("0.85", "-20", "1e+20"), whole numbers of four digits and more grouped ("7,200"); zero is
// "0", whatever its sign.
std::string shortestNumber(double value);

}  // namespace quorvel
