/*
 * Decides when progress is repainted and fits row counts to 32 bits.
 */
#include "progress_indicator.h"

#include <algorithm>
#include <limits>

namespace quorvel {

bool paintProgressNow(int64_t msSinceLastPaint, int32_t rows, int32_t maximum) {
  // With maximum 1000, 400 after 10 ms waits; 1000 paints.
  return msSinceLastPaint >= kRepaintIntervalMs || rows <= 0 || rows >= maximum;
}

int32_t progressMaximumFor(size_t rows) {
  return static_cast<int32_t>(std::min<size_t>(rows, std::numeric_limits<int32_t>::max()));
}

}  // namespace quorvel
