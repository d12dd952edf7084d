// Reads a ZT-2 CSV log: finds its header line and keeps the data rows (counting them without
// reading them: line_counter.h). Nothing but the log is written: the names the header line
// gives are put into a channel table by nameChannelsFromHeader (log_header.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "failure_words.h"
#include "log_data.h"
#include "row_store.h"

namespace quorvel {

class InputFile;
struct FaultSeams;
struct FileState;

// How much of a block a reader that takes rows out between feeds feeds at a time, so that the
// rows taken out stay few (a block of empty lines holds a row per byte).
inline constexpr size_t kFeedPiece = 16 << 10;

// Reads a log fed in blocks of any size. Lines end at CR, LF, CR LF or NUL; bytes are decoded
// as UTF-8 (a stray continuation byte or F8-FF reads as "?", other ill-formed parts as U+FFFD);
// the file's last line is never used. The header is the first line beginning with a double
// quote.
class LogReader {
 public:
  explicit LogReader(LogData& log);

  // Reads the next bytes of the file.
  void feed(const char* data, size_t size) { feedBytes<false>(data, size); }
  // Reads the next bytes of the file up to the line after the header line: returns how many
  // it read, size where the header has not been found by then. Where it stops, the header is
  // known (LogData::headerFound) and a line has just begun at the byte returned, which is
  // not read yet: a reader of the rows of its own (trace_scanner.h) may go on from there, and
  // this one, fed the same bytes, reads them as rows.
  size_t feedToHeader(const char* data, size_t size) { return feedBytes<true>(data, size); }
  // Ends the file: the line read last is discarded.
  void finish();
  // Moves the data rows read so far from the log's store into rows (emptied first; its
  // buffer is reused), keeping the line being read: for a reader that hands rows on while
  // the rest of the log is still being read.
  void takeRows(RowStore& rows);
  // The lines used before the first data row: those before the header line and the header
  // line itself (while no header has been found: every line used so far).
  uint64_t linesBeforeRows() const { return linesBeforeRows_; }

 private:
  template <bool kToHeader>
  size_t feedBytes(const char* data, size_t size);
  void startLine();
  void endLine(bool byCarriageReturn);
  void takeByte(unsigned char b);
  void commitPendingLine();
  void takeHeader(std::string line);

  LogData& log_;
  TextBuffer& out_;           // the row buffer; the line being read is its tail
  size_t lineStart_ = 0;      // where the current or pending line begins in out_
  bool lineOpen_ = false;     // a line is being read
  bool linePending_ = false;  // a line has ended and will be used if any byte follows
  bool afterCarriageReturn_ = false;
  unsigned char group_[4] = {};  // the bytes of a multi-byte character being collected
  int groupHave_ = 0;
  int groupNeed_ = 0;
  uint64_t linesBeforeRows_ = 0;
};

// Reads the opened log from its first byte to its end (readAt: where read() goes on is not
// moved) into log. seams (may be null) lets a test fail a read
// or the read-ahead helper's start. Returns false with *err set when reading the file fails
// or memory runs out ("not enough memory").
bool readLog(InputFile& file, LogData& log, std::string* err, const FaultSeams* seams = nullptr);

// Reads up to capacity bytes of file at offset for a reader of the log, after asking
// seams.read. Returns false with *err on failure.
bool readLogBlock(InputFile& file, uint64_t offset, char* buffer, size_t capacity, size_t* got,
                  const FaultSeams& seams, std::string* err);

// The state of the opened log now, as seams.fileState (when set) lets it be seen. Returns false
// with *err on failure.
bool logState(const InputFile& file, const FaultSeams& seams, FileState* state, std::string* err);

}  // namespace quorvel
