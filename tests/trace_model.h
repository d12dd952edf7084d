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
#include "traced_part.h"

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

// Feeds scanner the bytes [from, to) of log in pieces of piece bytes (0: all at once), each a
// copy of its own so that nothing past it can be read.
inline void feedPieces(std::string_view log, size_t from, size_t to, size_t piece,
                       TraceScanner& scanner) {
  for (size_t at = from; at < to;) {
    const size_t size = piece == 0 ? to - at : std::min(piece, to - at);
    const std::vector<char> bytes(log.begin() + at, log.begin() + at + size);
    scanner.feed(bytes.data(), bytes.size());
    at += size;
  }
}

// Where a split reading of log would cut it near offset near (traceCut's rule): just past the
// first line end at or after near that has a further byte after it. 0 where there is none, or
// near is within the header.
inline size_t splitCut(std::string_view log, size_t near) {
  LogData data;
  LogReader reader(data);
  const size_t rowsStart = reader.feedToHeader(log.data(), log.size());
  if (!data.headerFound || near < rowsStart) return 0;
  for (size_t i = near; i + 2 < log.size(); ++i)
    if (isLineEnd(log[i]))
      return static_cast<size_t>(afterLineEnd(&log[i], log.data() + log.size()) - log.data());
  return 0;
}

// What a split reading of log found (tracesBySplitReading).
struct SplitReading {
  bool joined = false;
  std::string err;
  bool changed = false;
  LogTraces traces{0};
  size_t rows = 0;    // of both parts
  size_t reread = 0;  // bytes of the part read again to join it
  size_t partBytes = 0;
};

// The same log's traces as a reading cut into pieces at cuts (in order, each a line's start
// past the header: splitCut) reads them: the rows before the first cut by one scanner (fed up
// to the first piece's first byte), each piece by another, against its own start in
// kPartBucketsPerBucket times the buckets and up to the next piece's first byte (the last to
// the log's end), each fed in pieces of piece bytes; then joined in order (joinPart), the
// pieces' bytes read again from again (log itself where empty); their buckets at first
// partWidth rows wide.
inline SplitReading tracesByPiecesReading(std::string_view log, const std::vector<size_t>& cuts,
                                          size_t buckets, size_t piece, bool wholeRows = true,
                                          std::string_view again = {}, size_t partWidth = 1) {
  SplitReading reading;
  LogData data;
  LogReader reader(data);
  const size_t rowsStart = reader.feedToHeader(log.data(), log.size());
  reading.traces = LogTraces(buckets);
  startTraces(reading.traces, data.fieldCount);
  TraceScanner before(reading.traces, wholeRows);
  feedPieces(log, rowsStart, cuts.front() + 1, piece, before);
  before.finish();
  reading.rows = static_cast<size_t>(before.rows());
  reading.partBytes = log.size() - cuts.front();
  if (again.empty()) again = log;
  reading.joined = true;
  for (size_t p = 0; p < cuts.size() && reading.joined; ++p) {
    const size_t cut = cuts[p];
    const size_t partEnd = p + 1 < cuts.size() ? cuts[p + 1] + 1 : log.size();
    LogTraces part(buckets * kPartBucketsPerBucket);
    startTraces(part, data.fieldCount, partWidth);
    BucketStarts starts(part.buckets);
    TraceScanner partScanner(part, wholeRows, &starts);
    feedPieces(log, cut, partEnd, piece, partScanner);
    partScanner.finish();
    auto bytes = [&](uint64_t from, uint64_t to, TraceScanner& scanner, std::string* err,
                     bool* changed) {
      if (cut + to > again.size()) {
        *changed = true;
        *err = kLogChanged;
        return false;
      }
      reading.reread += static_cast<size_t>(to - from);
      feedPieces(again, cut + static_cast<size_t>(from), cut + static_cast<size_t>(to), piece,
                 scanner);
      return true;
    };
    reading.joined = joinPart(reading.traces, part, starts, partEnd - cut, bytes, &reading.err,
                              &reading.changed);
    reading.rows += static_cast<size_t>(partScanner.rows());
  }
  return reading;
}

// The same reading cut in two at cut (tracesByPiecesReading with one cut).
inline SplitReading tracesBySplitReading(std::string_view log, size_t cut, size_t buckets,
                                         size_t piece, bool wholeRows = true,
                                         std::string_view again = {}, size_t partWidth = 1) {
  return tracesByPiecesReading(log, {cut}, buckets, piece, wholeRows, again, partWidth);
}

}  // namespace quorvel::testing
