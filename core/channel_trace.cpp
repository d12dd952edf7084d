#include "channel_trace.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>

namespace quorvel {
namespace {

TraceBucket merged(const TraceBucket& a, const TraceBucket& b) {
  if (!a.hasNumbers) return b;
  if (!b.hasNumbers) return a;
  return {std::min(a.low, b.low), std::max(a.high, b.high), true};
}

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

ChannelTrace::ChannelTrace(size_t mostBuckets)
    : mostBuckets_(std::max<size_t>(mostBuckets & ~size_t{1}, 2)) {
  buckets_.reserve(mostBuckets_);
}

TraceBucket& ChannelTrace::startBucket() {
  if (buckets_.size() == mostBuckets_) {
    // Every bucket is full: pairs become one, each covering twice the rows. An even number of
    // full buckets leaves full ones, so the next row starts a bucket of its own.
    for (size_t i = 0; i < mostBuckets_ / 2; ++i)
      buckets_[i] = merged(buckets_[2 * i], buckets_[2 * i + 1]);
    buckets_.resize(mostBuckets_ / 2);
    rowsPerBucket_ *= 2;
  }
  assert(buckets_.size() < mostBuckets_);
  buckets_.emplace_back();  // within the capacity reserved at construction
  rowsInLast_ = 1;
  return buckets_.back();
}

bool ChannelTrace::fieldNumber(std::string_view field, double* value) {
  const char* p = field.data();
  double plain = 0;
  if (readPlainDecimal(p, field.data() + field.size(), &plain) &&
      p == field.data() + field.size()) {
    *value = plain;
    return true;
  }
  while (!field.empty() && blank(field.front())) field.remove_prefix(1);
  while (!field.empty() && blank(field.back())) field.remove_suffix(1);
  const bool plus = !field.empty() && field.front() == '+';
  if (plus) field.remove_prefix(1);
  // from_chars would also take "inf", "nan" and hexadecimal digits after a "0x" of its own
  // choosing: a number here begins with a digit, a point or a minus (not after a plus).
  if (field.empty() || (plus && field.front() == '-')) return false;
  const char first = field.front() == '-' && field.size() > 1 ? field[1] : field.front();
  if (!(first == '.' || (first >= '0' && first <= '9'))) return false;
  double parsed = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), parsed,
                                            std::chars_format::general);
  if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(parsed))
    return false;
  *value = parsed;
  return true;
}

}  // namespace quorvel
