#include "trace_picture.h"

#include "numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quorvel {

namespace {

// A colour's relative luminance: each channel made linear from sRGB, then weighted.
double luminance(int32_t color) {
  auto linear = [](uint32_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const auto value = static_cast<uint32_t>(color);
  return 0.2126 * linear(value & 0xFF) + 0.7152 * linear((value >> 8) & 0xFF) +
         0.0722 * linear((value >> 16) & 0xFF);
}

}  // namespace

double contrastRatio(int32_t a, int32_t b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int32_t traceBackground(int32_t color, int32_t window) {
  if (contrastRatio(color, window) >= kTraceContrastFloor) return window & 0x00FFFFFF;
  constexpr int32_t kBlack = 0, kWhite = 0x00FFFFFF;
  return contrastRatio(color, kBlack) >= contrastRatio(color, kWhite) ? kBlack : kWhite;
}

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
  if (std::fabs(value) >= 1000 && std::fabs(value) < 1e15 && value == std::trunc(value))
    return (value < 0 ? "-" : "") + groupedCount(static_cast<uint64_t>(std::fabs(value)));
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

namespace {

// A stretch of the log: the least and the greatest number of its rows, as shares of the
// trace's whole range (0: its least number, 1: its greatest).
struct Stretch {
  double low = 0;
  double high = 0;
  double mid() const { return (low + high) / 2; }
  double band() const { return high - low; }
};

// How many stretches the shape is judged on: enough to place a step within a few per cent,
// few enough that noise within one is seen as noise.
constexpr size_t kStretches = 32;

// The trace's buckets gathered into at most kStretches stretches of the log, in order (those
// without numbers left out).
void stretchesOf(const ChannelTrace& trace, std::vector<Stretch>* stretches) {
  const std::vector<TraceBucket>& buckets = trace.buckets();
  const double low = trace.lowest();
  const double span = trace.highest() - low;
  const size_t count = std::min(kStretches, buckets.size());
  for (size_t i = 0; i < count; ++i) {
    TraceBucket under;
    for (size_t b = i * buckets.size() / count; b < (i + 1) * buckets.size() / count; ++b) {
      if (!buckets[b].hasNumbers()) continue;
      under.low = under.hasNumbers() ? std::min(under.low, buckets[b].low) : buckets[b].low;
      under.high = under.hasNumbers() ? std::max(under.high, buckets[b].high) : buckets[b].high;
      under.numbers += buckets[b].numbers;
    }
    if (!under.hasNumbers()) continue;
    stretches->push_back({(under.low - low) / span, (under.high - low) / span});
  }
}

std::string percent(double share) { return std::to_string(std::lround(share * 100)) + " %"; }

// Where, as a share of the log, the first bucket of trace that meets test begins; its middle
// for one that stands out (middle true).
template <typename Test>
double placeOf(const ChannelTrace& trace, Test test, bool middle = false) {
  const std::vector<TraceBucket>& buckets = trace.buckets();
  for (size_t b = 0; b < buckets.size(); ++b)
    if (buckets[b].hasNumbers() && test(buckets[b]))
      return (static_cast<double>(b) + (middle ? 0.5 : 0.0)) / static_cast<double>(buckets.size());
  return 0;
}

}  // namespace

std::string traceShape(const ChannelTrace& trace) {
  const double lowest = trace.lowest(), highest = trace.highest();
  const double span = highest - lowest;
  const std::string range = shortestNumber(lowest) + " and " + shortestNumber(highest);
  std::vector<Stretch> s;
  if (!(span > 0) || trace.constant()) return "varies between " + range;
  stretchesOf(trace, &s);
  const size_t n = s.size();
  if (n < 2) return "varies between " + range;
  auto value = [&](double share) { return shortestNumber(lowest + share * span); };

  // Noise: every stretch spans most of the range.
  double bands = 0;
  for (const Stretch& stretch : s) bands += stretch.band();
  if (bands / static_cast<double>(n) > 0.6) return "noise between " + range;

  // Spikes and drops: a few stretches reach far from where all the others stay.
  size_t up = 0, down = 0;
  double restHigh = 0, restLow = 1, baseHigh = 0, baseLow = 1;
  for (size_t i = 0; i < n; ++i) {
    if (s[i].high > 0.6) ++up;
    if (s[i].low < 0.4) ++down;
  }
  for (size_t i = 0; i < n; ++i) {
    if (s[i].high <= 0.6) {
      restHigh = std::max(restHigh, s[i].high);
      baseLow = std::min(baseLow, s[i].low);
    }
    if (s[i].low >= 0.4) {
      restLow = std::min(restLow, s[i].low);
      baseHigh = std::max(baseHigh, s[i].high);
    }
  }
  // A few, and back where it was at the end (else it is a step).
  const size_t few = std::max<size_t>(1, n / 8);
  if (up >= 1 && up <= few && restHigh < 0.35 && s.front().high <= 0.6 && s.back().high <= 0.6)
    return (up == 1 ? "one spike from " : std::to_string(up) + " spikes from ") + value(baseLow) +
           " to " + shortestNumber(highest) +
           (up == 1 ? " at " +
                          percent(placeOf(
                              trace, [&](const TraceBucket& b) { return b.high == highest; }, true))
                    : "");
  if (down >= 1 && down <= few && restLow > 0.65 && s.front().low >= 0.4 && s.back().low >= 0.4)
    return (down == 1 ? "one drop from " : std::to_string(down) + " drops from ") +
           value(baseHigh) + " to " + shortestNumber(lowest) +
           (down == 1
                ? " at " + percent(placeOf(
                               trace, [&](const TraceBucket& b) { return b.low == lowest; }, true))
                : "");

  // Moves of the stretches' middles: how far up and down in all, and the largest move over two
  // stretches (a step within one stretch makes it a stretch of both levels).
  double rise = 0, fall = 0, jump = 0;
  size_t peak = 0, trough = 0;
  for (size_t i = 1; i < n; ++i) {
    const double move = s[i].mid() - s[i - 1].mid();
    (move > 0 ? rise : fall) += std::fabs(move);
    jump = std::max(jump, std::fabs(s[std::min(i + 1, n - 1)].mid() - s[i - 1].mid()));
    if (s[i].mid() > s[peak].mid()) peak = i;
    if (s[i].mid() < s[trough].mid()) trough = i;
  }
  const double first = s.front().mid(), last = s.back().mid();
  const double halfway = lowest + span / 2;
  if (last - first > 0.6 && fall < 0.25) {
    if (jump <= 0.6) return "rises from " + value(s.front().low) + " to " + value(s.back().high);
    return "steps from " + value(s.front().low) + " to " + value(s.back().high) + " at " +
           percent(placeOf(trace, [&](const TraceBucket& b) { return b.high > halfway; }));
  }
  if (first - last > 0.6 && rise < 0.25) {
    if (jump <= 0.6) return "falls from " + value(s.front().high) + " to " + value(s.back().low);
    return "steps from " + value(s.front().high) + " to " + value(s.back().low) + " at " +
           percent(placeOf(trace, [&](const TraceBucket& b) { return b.low < halfway; }));
  }

  // One rise, then one fall (or the other way round).
  auto oneWay = [&](size_t from, size_t to, bool rising) {
    double against = 0;
    for (size_t i = from + 1; i <= to; ++i) {
      const double move = s[i].mid() - s[i - 1].mid();
      if (rising ? move < 0 : move > 0) against += std::fabs(move);
    }
    return against < 0.25;
  };
  if (peak > 0 && peak + 1 < n && s[peak].mid() - first > 0.5 && s[peak].mid() - last > 0.5 &&
      oneWay(0, peak, true) && oneWay(peak, n - 1, false))
    return "rises from " + value(s.front().low) + " to " + shortestNumber(highest) +
           ", falls back at " +
           percent(placeOf(
               trace, [&](const TraceBucket& b) { return b.high == highest; }, true));
  if (trough > 0 && trough + 1 < n && first - s[trough].mid() > 0.5 &&
      last - s[trough].mid() > 0.5 && oneWay(0, trough, false) && oneWay(trough, n - 1, true))
    return "falls from " + value(s.front().high) + " to " + shortestNumber(lowest) +
           ", rises back at " +
           percent(placeOf(
               trace, [&](const TraceBucket& b) { return b.low == lowest; }, true));

  // Swings: each rise of more than a third of the range after a fall of as much.
  size_t swings = 0;
  double extreme = s.front().mid();
  bool rising = true;
  for (size_t i = 1; i < n; ++i) {
    const double mid = s[i].mid();
    if (rising ? mid > extreme : mid < extreme) {
      extreme = mid;
    } else if (std::fabs(mid - extreme) > 0.33) {
      if (rising) ++swings;  // a peak, now falling
      rising = !rising;
      extreme = mid;
    }
  }
  if (swings >= 2) return "rises and falls " + std::to_string(swings) + " times between " + range;
  return "varies between " + range;
}

std::string traceWords(const ChannelTrace* trace) {
  if (!trace) return kNotReadYet;
  std::string words;
  const size_t numbers = trace->numbers();
  if (numbers == 0) {
    words = "no numbers";
  } else {
    words = trace->constant() ? "constant " + shortestNumber(trace->lowest()) + ", "
                              : traceShape(*trace) + "; ";
    words += groupedCount(numbers) + (numbers == 1 ? " value" : " values");
  }
  if (numbers > 0 && trace->others() > 0)
    words += ", " + groupedCount(trace->others()) + " not numbers";
  return words;
}

}  // namespace quorvel
