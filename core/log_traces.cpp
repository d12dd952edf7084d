#include "log_traces.h"

#include <algorithm>

#include "channel_table.h"

namespace quorvel {

void startTraces(LogTraces& traces, int fieldCount) {
  const int channels = std::clamp(fieldCount - 1, 0, kChannelTableSize - 1);
  traces.channels.clear();
  traces.channels.reserve(static_cast<size_t>(channels));
  // Each made in place: a copy would not keep the room its buckets reserved.
  for (int n = 0; n < channels; ++n) traces.channels.emplace_back(traces.buckets);
}

}  // namespace quorvel
