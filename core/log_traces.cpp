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

void traceRow(std::string_view row, LogTraces& traces) {
  const char* p = row.data();
  const char* const end = p + row.size();
  while (p < end && *p != ',') ++p;  // field 1, the time
  for (ChannelTrace& trace : traces.channels) {
    if (p == end) {  // the row has no such field
      trace.addOther();
      continue;
    }
    const char* const start = ++p;  // after its comma
    // The usual field is read as it is scanned, once; any other is read again as a whole.
    double value = 0;
    if (readPlainDecimal(p, end, &value)) {
      trace.addNumber(value);
      continue;
    }
    while (p < end && *p != ',') ++p;
    trace.add(std::string_view(start, static_cast<size_t>(p - start)));
  }
}

}  // namespace quorvel
