#include "channel_trace.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>

namespace quorvel {
namespace {

TraceBucket merged(const TraceBucket& a, const TraceBucket& b) {
  if (!a.hasNumbers()) return b;
  if (!b.hasNumbers()) return a;
  return {std::min(a.low, b.low), std::max(a.high, b.high), a.numbers + b.numbers};
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// Reads the usual field at p, at a fraction of from_chars' cost: an optional "-", then at most
// 15 digits with at most one "." among them, ended by end or a ",". Its digits as a whole
// number are exact in a double, and so is the power of ten, so the one rounding of the
// quotient gives the nearest double, as from_chars does. True with *value and p at the end or
// the ","; false (p somewhere inside) for any other text.
bool readPlainDecimal(const char*& p, const char* end, double* value) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  int64_t digits = 0;
  int count = 0;
  int afterPoint = -1;  // digits after the point; -1 without one
  for (; p < end && *p != ','; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      if (++count > 15) return false;
      digits = digits * 10 + (c - '0');
      if (afterPoint >= 0) ++afterPoint;
    } else if (c == '.' && afterPoint < 0) {
      afterPoint = 0;
    } else {
      return false;
    }
  }
  if (count == 0) return false;
  const double whole = static_cast<double>(digits);
  const double quotient = afterPoint > 0 ? whole / kPowersOfTen[afterPoint] : whole;
  *value = negative ? -quotient : quotient;
  return true;
}

}  // namespace

ChannelTrace::ChannelTrace(size_t mostBuckets, size_t rowsPerBucket)
    : mostBuckets_(std::max<size_t>(mostBuckets & ~size_t{1}, 2)), rowsPerBucket_(rowsPerBucket) {
  assert(std::has_single_bit(rowsPerBucket));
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

void ChannelTrace::addRows(size_t rows, size_t numbers, double low, double high) {
  assert(rows <= room() && numbers <= rows);
  if (rows == 0) return;
  const bool lastFull = buckets_.empty() || rowsInLast_ == rowsPerBucket_;
  TraceBucket& bucket = lastFull ? startBucket() : buckets_.back();
  rowsInLast_ = (lastFull ? 0 : rowsInLast_) + rows;
  rows_ += rows;
  if (numbers == 0) return;
  if (numbers_ == 0) {
    lowest_ = low;
    highest_ = high;
  } else {
    lowest_ = low < lowest_ ? low : lowest_;
    highest_ = high > highest_ ? high : highest_;
  }
  numbers_ += numbers;
  if (!bucket.hasNumbers()) {
    bucket = {low, high, numbers};
  } else {
    bucket.numbers += numbers;
    bucket.low = low < bucket.low ? low : bucket.low;
    bucket.high = high > bucket.high ? high : bucket.high;
  }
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
