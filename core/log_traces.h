// Every channel's trace of a log (channel_trace.h): what the window draws beside each row,
// read from the log by trace_scanner.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "channel_trace.h"

namespace quorvel {

struct LogTraces {
  // Each channel's trace will have at most buckets buckets.
  explicit LogTraces(size_t buckets) : buckets(buckets) {}
  size_t buckets;
  // The least bytes of rows for which a second thread traces the latter part of them, where
  // one can be started (tests make it small).
  uint64_t splitFrom = 16 << 20;
  // The least bytes of rows that one of those threads has not read yet of which the other,
  // having read its own, takes the latter half (tests make it small, or too large to happen).
  uint64_t shareFrom = 1 << 20;
  // Channel n's trace at n - 1: one per channel of the header (fieldCount - 1, at most nine),
  // made when the header is known (startTraces); none before, or for a log without a header.
  std::vector<ChannelTrace> channels;
};

// Makes one empty trace per channel of a header of fieldCount fields, its buckets at first
// rowsPerBucket rows wide (ChannelTrace). Allocates.
void startTraces(LogTraces& traces, int fieldCount, size_t rowsPerBucket = 1);

}  // namespace quorvel
