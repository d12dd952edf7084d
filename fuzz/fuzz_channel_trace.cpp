// The channel trace against its direct computation (tests/trace_model.h): the first byte
// chooses the number of buckets, each later pair of bytes is a row (odd first byte: a row
// without a number; else the second byte as a signed number, -128 a -0). Then the input's text, cut
// at line ends, as fields: what fieldNumber takes for a number reads the same with strtod.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "channel_trace.h"
#include "../tests/trace_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t mostBuckets = data[0] % 33;  // 0 and 1 are made 2, odd ones even
  quorvel::ChannelTrace trace(mostBuckets);
  quorvel::testing::TraceValues values;
  // Rows repeated to pass the buckets many times over with short inputs.
  const size_t repeat = 1 + data[0] / 33;
  for (size_t r = 0; r < repeat; ++r) {
    for (size_t i = 1; i + 1 < size; i += 2) {
      if (data[i] & 1) {
        trace.addOther();
        values.push_back(std::nullopt);
      } else {
        // -128 stands for a -0: equal to 0, but which of them a bucket keeps shows.
        const auto byte = static_cast<int8_t>(data[i + 1]);
        const double value = byte == -128 ? -0.0 : byte * 0.5;
        trace.addNumber(value);
        values.push_back(value);
      }
    }
  }
  const size_t even = mostBuckets < 2 ? 2 : mostBuckets & ~size_t{1};
  const quorvel::testing::DirectTrace direct(values, even);
  if (!quorvel::testing::sameEnvelope(trace, direct)) std::abort();
  if (trace.rows() != values.size()) std::abort();
  if (trace.buckets().size() > even) std::abort();

  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string field(text.substr(at, end - at));
    double value = 0;
    if (quorvel::ChannelTrace::fieldNumber(field, &value)) {
      char* rest = nullptr;
      const double read = std::strtod(field.c_str(), &rest);
      while (*rest == ' ' || *rest == '\t') ++rest;
      if (*rest != '\0' || read != value || !std::isfinite(value)) std::abort();
    }
    at = end + 1;
  }
  return 0;
}
