// The channel trace's envelope computed directly, for the tests and the fuzz target to hold
// ChannelTrace against: the rows cut into runs of the smallest power of two that leaves at
// most mostBuckets runs, each run's least and greatest number. And a log's traces as the
// reader's rows give them, to hold the trace scanner against.
#pragma once

#include <algorithm>
#include <bit>
#include <string>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "channel_trace.h"
#include "failure_words.h"
#include "line_ends.h"
#include "log_data.h"
#include "log_reader.h"
#include "log_traces.h"
#include "trace_scanner.h"

namespace quorvel::testing {

using TraceValues = std::vector<std::optional<double>>;  // a row's number, or none

struct DirectTrace {
  // Runs at least startWidth rows wide (a power of two).
  DirectTrace(const TraceValues& values, size_t mostBuckets, size_t startWidth = 1)
      : width(startWidth) {
    while ((values.size() + width - 1) / width > mostBuckets) width *= 2;
    for (size_t first = 0; first < values.size(); first += width) {
      TraceBucket bucket;
      for (size_t i = first; i < std::min(values.size(), first + width); ++i) {
        if (!values[i]) continue;
        bucket.low = bucket.hasNumbers() ? std::min(bucket.low, *values[i]) : *values[i];
        bucket.high = bucket.hasNumbers() ? std::max(bucket.high, *values[i]) : *values[i];
        ++bucket.numbers;
      }
      buckets.push_back(bucket);
    }
  }
  size_t width = 1;
  std::vector<TraceBucket> buckets;
};

// The trace of values, added one by one (its buckets at first startWidth rows wide).
inline ChannelTrace traced(const TraceValues& values, size_t mostBuckets, size_t startWidth = 1) {
  ChannelTrace trace(mostBuckets, startWidth);
  for (const auto& value : values) {
    if (value)
      trace.addNumber(*value);
    else
      trace.addOther();
  }
  return trace;
}

// Whether trace holds exactly the direct envelope of values.
inline bool sameEnvelope(const ChannelTrace& trace, const DirectTrace& direct) {
  if (trace.rowsPerBucket() != direct.width) return false;
  if (trace.buckets().size() != direct.buckets.size()) return false;
  for (size_t i = 0; i < direct.buckets.size(); ++i) {
    const TraceBucket& a = trace.buckets()[i];
    const TraceBucket& b = direct.buckets[i];
    if (a.numbers != b.numbers || a.low != b.low || a.high != b.high) return false;
  }
  return true;
}

// Whether two traces are the same to the bit (a -0 is not a 0): rows, numbers, extremes and
// every bucket.
inline bool sameTrace(const ChannelTrace& a, const ChannelTrace& b) {
  auto same = [](double x, double y) {
    return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y);
  };
  if (a.rows() != b.rows() || a.numbers() != b.numbers() || !same(a.lowest(), b.lowest()) ||
      !same(a.highest(), b.highest()) || a.rowsPerBucket() != b.rowsPerBucket() ||
      a.buckets().size() != b.buckets().size())
    return false;
  for (size_t i = 0; i < a.buckets().size(); ++i) {
    const TraceBucket& x = a.buckets()[i];
    const TraceBucket& y = b.buckets()[i];
    if (x.numbers != y.numbers || !same(x.low, y.low) || !same(x.high, y.high)) return false;
  }
  return true;
}

// Hands a data row's channel fields to the traces one by one: field n + 1 (fields split at
// commas, as the export splits them) to channel n's trace; a field the row lacks is a row
// without a number.
inline void traceRow(std::string_view row, LogTraces& traces) {
  size_t at = row.find(',');
  for (ChannelTrace& trace : traces.channels) {
    if (at == std::string_view::npos) {
      trace.addOther();
      continue;
    }
    const size_t next = row.find(',', at + 1);
    trace.add(row.substr(at + 1,
                         next == std::string_view::npos ? std::string_view::npos : next - at - 1));
    at = next;
  }
}

// A log's traces as the reader gives its rows, each handed to traceRow: the model. *rows: the
// data rows.
inline LogTraces tracesByReader(std::string_view log, size_t buckets, size_t* rows) {
  LogData data;
  LogReader reader(data);
  reader.feed(log.data(), log.size());
  reader.finish();
  LogTraces traces(buckets);
  if (data.headerFound) startTraces(traces, data.fieldCount);
  RowStore::Reader row(data.dataRows);
  while (row.row() < data.dataRows.size()) traceRow(row.next(), traces);
  *rows = data.dataRows.size();
  return traces;
}

// The same log's traces as the scanner reads them, fed in pieces of the sizes given in turn
// (the last size repeated; 0 for all at once), each piece a copy of its own so that nothing
// past it can be read; rows read whole where they can be, or field by field (wholeRows
// false). *rows: the rows it counted.
inline LogTraces tracesByScanner(std::string_view log, size_t buckets,
                                 const std::vector<size_t>& pieces, size_t* rows,
                                 bool wholeRows = true) {
  LogData data;
  LogReader reader(data);
  LogTraces traces(buckets);
  std::optional<TraceScanner> scanner;
  size_t at = 0;
  for (size_t n = 0; at < log.size(); ++n) {
    size_t size = pieces.empty() ? 0 : pieces[std::min(n, pieces.size() - 1)];
    if (size == 0 || size > log.size() - at) size = log.size() - at;
    const std::vector<char> piece(log.begin() + at, log.begin() + at + size);
    at += size;
    size_t used = 0;
    if (!data.headerFound) {
      used = reader.feedToHeader(piece.data(), piece.size());
      if (data.headerFound) {
        startTraces(traces, data.fieldCount);
        scanner.emplace(traces, wholeRows);
      }
    }
    if (scanner) scanner->feed(piece.data() + used, piece.size() - used);
  }
  if (scanner) scanner->finish();
  *rows = scanner ? scanner->rows() : 0;
  return traces;
}

}  // namespace quorvel::testing
