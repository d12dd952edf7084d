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
  // Channel n's trace at n - 1: one per channel of the header (fieldCount - 1, at most nine),
  // made when the header is known (startTraces); none before, or for a log without a header.
  std::vector<ChannelTrace> channels;
};

// Makes one empty trace per channel of a header of fieldCount fields. Allocates.
void startTraces(LogTraces& traces, int fieldCount);

}  // namespace quorvel
