// Reads a log's data rows straight from its bytes into its traces (log_traces.h): the same
// traces as LogReader and traceRow together give, several times faster, for the window's
// reading of a whole log. Lines are split on the raw bytes (a line ends at CR, LF, CR LF or
// NUL; the file's last line is no row), fields at commas. No text is decoded: decoding keeps
// every ASCII byte in its place among the others, and a field holding any other byte is no
// number either way. The one exception, a character that a line's end cuts short (dropped by
// the reader with the bytes it took in), is looked for only where a byte that may begin one
// (C0-FF) occurs. The usual row (short, of plain decimals) is read whole with vector
// instructions where the processor has them (short_rows.h); any other row field by field, the
// usual field (a short plain decimal) eight bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "log_traces.h"
#include "line_ends.h"
#include "short_rows.h"

namespace quorvel {

class TraceScanner {
 public:
  // Traces rows into traces, whose channels must already be made (startTraces); traces must
  // outlive the scanner, and nothing else may add to them until finish(). wholeRows false
  // reads every row field by field (tests hold the two ways against each other).
  explicit TraceScanner(LogTraces& traces, bool wholeRows = true);
  TraceScanner(const TraceScanner&) = delete;
  TraceScanner& operator=(const TraceScanner&) = delete;

  // Reads the next bytes of the file: the first feed begins where a line begins (right after
  // the header line: LogReader::feedToHeader). The bytes are read where they lie, apart from
  // a line cut by the end of data, which is kept until its end arrives; allocates only for a
  // line longer than any kept before (the memory is its length).
  void feed(const char* data, size_t size);
  // Ends the file: the line read last is no row. Every row fed is in the traces after this.
  void finish();
  // The data rows read so far (those whose end was followed by a further byte).
  uint64_t rows() const { return rows_; }

 private:
  // Traces the complete lines of [begin, end), which ends right after a line end and is
  // followed by at least kOverRead readable bytes; every line in it is a row. Read whole
  // where they can be (each looks for a character cut short by its end itself), else as
  // traceDecodedLines reads them; without wholeRows_, as traceFields does (the caller has
  // looked for such characters).
  void traceLines(const char* begin, const char* end);
  // The same, field by field, the lines' bytes as they stand.
  void traceFields(const char* begin, const char* end);
  // The same for lines that may hold a character cut short by their end: each is traced as
  // the reader decodes it.
  void traceDecodedLines(const char* begin, const char* end);
  // Traces the line kept in carry_ (nothing else kept) as a row.
  void traceCarried();
  // Ends the current row; hands the run to the traces when the buckets' room is met.
  void endRow() {
    ++rows_;
    if (++runRows_ == runRoom_) handOnRun();
  }
  void handOnRun();
  void startRun();
  // A number in channel c's field of the current row (equal numbers keep the first, as
  // ChannelTrace does).
  void takeNumber(size_t c, double value) {
    foldKeys(c);  // the numbers of the rows read whole came first
    low_[c] = value < low_[c] ? value : low_[c];
    high_[c] = value > high_[c] ? value : high_[c];
    ++numbers_[c];
  }
  // Takes channel c's numbers of the rows read whole into the run, after those taken before.
  void foldKeys(size_t c);
  // Reads channel c's field [begin, end), which has kOverRead readable bytes after begin.
  void takeField(size_t c, const char* begin, const char* end);

  static constexpr size_t kOverRead = 64;
  static constexpr size_t kMostChannels = 9;

  LogTraces& traces_;
  const size_t channels_;
  const bool wholeRows_;  // rows read whole (traceShortRow) where they can be
  // The numbers of the run's rows read whole since each channel's last fold.
  ShortRowKeys keys_;
  uint64_t rows_ = 0;
  // The run: rows since the last hand-on, and each channel's numbers in them.
  size_t runRows_ = 0;
  size_t runRoom_ = 1;  // rows the run may hold (ChannelTrace::room)
  double low_[kMostChannels];
  double high_[kMostChannels];
  size_t numbers_[kMostChannels];
  // A line cut by the end of a feed: its bytes so far (then kOverRead zero bytes, so that it
  // is read as a line in place), and whether its end has been seen (ended_: it is a row once
  // a further byte follows) right after a CR (afterCarriageReturn_: an LF next still belongs
  // to that end).
  std::vector<char> carry_;
  size_t carried_ = 0;
  bool ended_ = false;
  bool afterCarriageReturn_ = false;
};

}  // namespace quorvel
