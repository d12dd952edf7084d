#include "trace_picture.h"

#include "numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quorvel {

std::vector<TraceColumn> traceColumns(const ChannelTrace& trace, int width, int height) {
  std::vector<TraceColumn> columns;
  if (width <= 0 || height <= 0) return columns;
  columns.resize(static_cast<size_t>(width));
  const std::vector<TraceBucket>& buckets = trace.buckets();
  if (trace.numbers() == 0 || buckets.empty()) return columns;
  const double low = trace.lowest();
  const double span = trace.highest() - low;
  // Row of a value: the greatest at 0, the least at height - 1, a constant in the middle.
  auto row = [&](double value) {
    if (!(span > 0)) return (height - 1) / 2;
    const double fromTop = (trace.highest() - value) / span * (height - 1);
    return std::clamp(static_cast<int>(std::lround(fromTop)), 0, height - 1);
  };
  const size_t count = buckets.size();
  for (int x = 0; x < width; ++x) {
    // The buckets under column x: at least one, so a few buckets stretch over many columns.
    const size_t first = static_cast<size_t>(x) * count / static_cast<size_t>(width);
    const size_t end =
        std::max(first + 1, static_cast<size_t>(x + 1) * count / static_cast<size_t>(width));
    TraceBucket under;
    for (size_t b = first; b < end && b < count; ++b) {
      if (!buckets[b].hasNumbers()) continue;
      under.low = under.hasNumbers() ? std::min(under.low, buckets[b].low) : buckets[b].low;
      under.high = under.hasNumbers() ? std::max(under.high, buckets[b].high) : buckets[b].high;
      under.numbers += buckets[b].numbers;
    }
    if (under.hasNumbers())
      columns[static_cast<size_t>(x)] = {row(under.high), row(under.low), true};
  }
  // Joined: a column reaches to where its left neighbour ends, so a steep line stays whole.
  for (size_t x = 1; x < columns.size(); ++x) {
    const TraceColumn& left = columns[x - 1];
    TraceColumn& column = columns[x];
    if (!left.drawn || !column.drawn) continue;
    if (left.bottom < column.top) column.top = left.bottom + 1;
    if (left.top > column.bottom) column.bottom = left.top - 1;
  }
  return columns;
}

std::string shortestNumber(double value) {
  if (value == 0) value = 0;  // a log's "-0" is said as 0
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string traceWords(const ChannelTrace* trace) {
  if (!trace) return "not read yet";
  std::string words;
  const size_t numbers = trace->numbers();
  if (numbers == 0) {
    words = "no numbers";
  } else {
    words = trace->constant() ? "constant " + shortestNumber(trace->lowest())
                              : "from " + shortestNumber(trace->lowest()) + " to " +
                                    shortestNumber(trace->highest());
    words += ", " + groupedCount(numbers) + (numbers == 1 ? " value" : " values");
  }
  if (numbers > 0 && trace->others() > 0)
    words += ", " + groupedCount(trace->others()) + " not numbers";
  return words;
}

}  // namespace quorvel
