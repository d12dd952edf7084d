// The trace scanner against the reader's rows handed to traceRow one by one (the model in
// tests/trace_model.h): the same traces and row count for any bytes, cut anywhere. The first
// byte chooses the buckets (low bits), whether rows are read field by field rather than whole
// where they can be (bit 6) and whether a header line is put before the rest (bit 7), the
// second and the last the sizes of the pieces the bytes are fed in, in turn (0: all at once).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/trace_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t buckets = 2 + (data[0] & 0x1F);
  std::string log = data[0] & 0x80 ? "\"Time\",\"A\",\"B\",\"C\"\r\n" : "";
  log.append(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::vector<size_t> pieces = {data[1], data[size - 1]};
  size_t expectedRows = 0;
  size_t rows = 0;
  const quorvel::LogTraces expected = quorvel::testing::tracesByReader(log, buckets, &expectedRows);
  const bool wholeRows = (data[0] & 0x40) == 0;
  const quorvel::LogTraces scanned =
      quorvel::testing::tracesByScanner(log, buckets, pieces, &rows, wholeRows);
  if (rows != expectedRows || scanned.channels.size() != expected.channels.size()) std::abort();
  for (size_t c = 0; c < expected.channels.size(); ++c)
    if (!quorvel::testing::sameTrace(scanned.channels[c], expected.channels[c])) std::abort();
  return 0;
}
