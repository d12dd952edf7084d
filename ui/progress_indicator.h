// The status bar's progress indicator, the same in every window: its range for a log, and how
// often it is painted.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel {

// The indicator's maximum for a log of rows data rows: the count, capped to 32 bits.
int32_t progressMaximumFor(size_t rows);
// The top of the indicator's range for that maximum: a range of 0 to 0 would show an
// undefined or animated "busy" indicator, so a log without rows gets 0 to 1, which the
// final value 0 leaves empty.
inline int32_t progressRangeTop(int32_t maximum) { return maximum > 0 ? maximum : 1; }

// A window paints the progress it is given at once, but at most every kRepaintIntervalMs, and
// always the first and the last value. Whether a progress value shown msSinceLastPaint after
// the last paint is to be painted now.
inline constexpr int kRepaintIntervalMs = 30;
bool paintProgressNow(int64_t msSinceLastPaint, int32_t rows, int32_t maximum);

}  // namespace quorvel
