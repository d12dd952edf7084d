// Every channel's trace of a log (channel_trace.h): what the window draws beside each row.
#pragma once

#include <cstddef>
#include <string_view>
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

// Hands a data row's channel fields to the traces: field n + 1 (fields split at commas, as
// the export splits them) to channel n's trace; a field the row lacks is a row without a
// number. Allocates nothing.
void traceRow(std::string_view row, LogTraces& traces);

}  // namespace quorvel
