// The channel trace's envelope computed directly, for the tests and the fuzz target to hold
// ChannelTrace against: the rows cut into runs of the smallest power of two that leaves at
// most mostBuckets runs, each run's least and greatest number.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "channel_trace.h"

namespace quorvel::testing {

using TraceValues = std::vector<std::optional<double>>;  // a row's number, or none

struct DirectTrace {
  DirectTrace(const TraceValues& values, size_t mostBuckets) {
    while ((values.size() + width - 1) / width > mostBuckets) width *= 2;
    for (size_t first = 0; first < values.size(); first += width) {
      TraceBucket bucket;
      for (size_t i = first; i < std::min(values.size(), first + width); ++i) {
        if (!values[i]) continue;
        bucket.low = bucket.hasNumbers ? std::min(bucket.low, *values[i]) : *values[i];
        bucket.high = bucket.hasNumbers ? std::max(bucket.high, *values[i]) : *values[i];
        bucket.hasNumbers = true;
      }
      buckets.push_back(bucket);
    }
  }
  size_t width = 1;
  std::vector<TraceBucket> buckets;
};

// Whether trace holds exactly the direct envelope of values.
inline bool sameEnvelope(const ChannelTrace& trace, const DirectTrace& direct) {
  if (trace.rowsPerBucket() != direct.width) return false;
  if (trace.buckets().size() != direct.buckets.size()) return false;
  for (size_t i = 0; i < direct.buckets.size(); ++i) {
    const TraceBucket& a = trace.buckets()[i];
    const TraceBucket& b = direct.buckets[i];
    if (a.hasNumbers != b.hasNumbers || a.low != b.low || a.high != b.high) return false;
  }
  return true;
}

}  // namespace quorvel::testing
