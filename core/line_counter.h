// Counting a log's lines without reading them: how many data rows it holds, fast.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel {

// Counts the lines that a LogReader fed the same bytes uses (as header, data row or ignored
// line before the header): those ended by CR, LF or NUL (CR LF once) with at least one more
// byte after their end. Much faster than reading them: for knowing how many data rows a log
// holds (lines() - linesBeforeRows()) before it has been read.
class LineCounter {
 public:
  // Counts the next bytes of the file.
  void feed(const char* data, size_t size);
  // The lines used, as far as the bytes fed so far tell.
  uint64_t lines() const { return ends_ - (endsWithLineEnd_ ? 1 : 0); }
  // The line ends fed so far (CR LF once): the lines used where a further byte follows.
  uint64_t ends() const { return ends_; }

 private:
  uint64_t ends_ = 0;
  bool afterCarriageReturn_ = false;
  bool endsWithLineEnd_ = false;
};

}  // namespace quorvel
