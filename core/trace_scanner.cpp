#include "trace_scanner.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>
#include <string_view>

#include "line_ends.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel {

namespace {

constexpr double kNoLow = std::numeric_limits<double>::infinity();
constexpr double kNoHigh = -std::numeric_limits<double>::infinity();

// The first line end in [p, end), or end.
const char* findLineEnd(const char* p, const char* end) {
  while (p < end && !isLineEnd(*p)) ++p;
  return p;
}

// Just after the last line end in [p, end) that has at least reserve bytes after it (an LF
// after a CR included); p where there is none.
const char* afterLastLineEnd(const char* p, const char* end, size_t reserve) {
  if (end - p < static_cast<ptrdiff_t>(reserve) + 2) return p;
  for (const char* q = end - reserve - 2; q >= p; --q) {
    if (!isLineEnd(*q)) continue;
    return afterLineEnd(q, end);
  }
  return p;
}

// Whether [p, end) holds a byte from C0 to FF: one that may begin a character of several
// bytes, which a line end cuts short when it comes first (decodedLineEnd).
bool holdsLeadBytes(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i top = _mm_set1_epi8(static_cast<char>(0xC0));
  for (; end - p >= 64; p += 64) {
    __m128i leads = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      leads = _mm_or_si128(leads, _mm_cmpeq_epi8(_mm_and_si128(v, top), top));
    }
    if (_mm_movemask_epi8(leads) != 0) return true;
  }
#endif
  for (; p < end; ++p)
    if ((static_cast<unsigned char>(*p) & 0xC0) == 0xC0) return true;
  return false;
}

// Where the line [begin, end) ends as the reader decodes it: a character that the line's end
// cuts short is dropped with every byte taken into it (a lead byte C0-F7 takes the next one
// to three bytes, whatever they are), so the line ends at its lead; else at end.
const char* decodedLineEnd(const char* begin, const char* end) {
  int need = 0;
  int have = 0;
  const char* lead = end;
  for (const char* q = begin; q < end; ++q) {
    const auto b = static_cast<unsigned char>(*q);
    if (need > 0) {
      if (++have == need) need = 0;
    } else if (b >= 0xC0 && b <= 0xF7) {
      need = b <= 0xDF ? 2 : b <= 0xEF ? 3 : 4;
      have = 1;
      lead = q;
    }
  }
  return need > 0 ? lead : end;
}

// Bit i of *commas and *ends: whether p[i] is a comma, a line end (i < 64). Reads 64 bytes.
inline void stopMasks(const char* p, uint64_t* commas, uint64_t* ends) {
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128();
  uint64_t c = 0;
  uint64_t e = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const __m128i lineEnds = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, nul));
    c |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma)))} << (16 * k);
    e |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(lineEnds))} << (16 * k);
  }
  *commas = c;
  *ends = e;
#else
  uint64_t c = 0;
  uint64_t e = 0;
  for (int i = 0; i < 64; ++i) {
    c |= uint64_t{p[i] == ','} << i;
    e |= uint64_t{isLineEnd(p[i])} << i;
  }
  *commas = c;
  *ends = e;
#endif
}

// Reads a field of length bytes at p that is an optional "-" and then at most eight digits
// with at most one "." among them, eight bytes at a time (p must have eight readable bytes
// after the "-"). True with *value exactly as readPlainDecimal reads it; false for any other
// field, which may still be a number of another form.
[[gnu::always_inline]] inline bool readShortDecimal(const char* p, size_t length, double* value) {
  if constexpr (std::endian::native != std::endian::little) {
    return false;
  } else {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    const bool negative = length > 0 && *p == '-';
    p += negative;
    length -= negative;
    if (length == 0 || length > 8) return false;
    uint64_t word;
    std::memcpy(&word, p, 8);
    if (length < 8) word &= (uint64_t{1} << (8 * length)) - 1;
    // The first "." (past the field every byte is 0, no "."): taken out, the digits after it
    // move down one byte.
    const uint64_t notPoints = word ^ 0x2E2E2E2E2E2E2E2EULL;
    const uint64_t points =
        (notPoints - 0x0101010101010101ULL) & ~notPoints & 0x8080808080808080ULL;
    size_t digits = length;
    int afterPoint = 0;
    if (points != 0) {
      const size_t at = static_cast<size_t>(std::countr_zero(points)) / 8;
      const uint64_t below = word & ((uint64_t{1} << (8 * at)) - 1);
      const uint64_t above = at < 7 ? (word >> (8 * (at + 1))) << (8 * at) : 0;
      word = below | above;
      --digits;
      afterPoint = static_cast<int>(length - 1 - at);
      if (digits == 0) return false;
    }
    // The digits moved to the top, "0"s below them: eight digits, the first the highest.
    if (digits < 8) word = (word << (8 * (8 - digits))) | (0x3030303030303030ULL >> (8 * digits));
    const uint64_t highNibbles = word & 0xF0F0F0F0F0F0F0F0ULL;
    const uint64_t carried = ((word + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) >> 4;
    if ((highNibbles | carried) != 0x3333333333333333ULL) return false;  // a byte not a digit
    word -= 0x3030303030303030ULL;
    word = word * 10 + (word >> 8);
    word = (((word & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
            (((word >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
           32;
    const double whole = static_cast<double>(static_cast<uint32_t>(word));
    const double quotient = afterPoint > 0 ? whole / kPowersOfTen[afterPoint] : whole;
    *value = negative ? -quotient : quotient;
    return true;
  }
}

}  // namespace

TraceScanner::TraceScanner(LogTraces& traces, bool wholeRows)
    : traces_(traces),
      channels_(std::min(traces.channels.size(), kMostChannels)),
      wholeRows_(wholeRows && shortRowsRead()) {
  startRun();
}

void TraceScanner::startRun() {
  runRows_ = 0;
  runRoom_ = channels_ > 0 ? traces_.channels[0].room() : std::numeric_limits<size_t>::max();
  std::fill_n(low_, kMostChannels, kNoLow);
  std::fill_n(high_, kMostChannels, kNoHigh);
  std::fill_n(numbers_, kMostChannels, size_t{0});
}

void TraceScanner::foldKeys(size_t c) {
  double low;
  double high;
  if (!shortRowRange(keys_, c, &low, &high)) return;
  // Equal numbers keep the first: those taken before.
  low_[c] = low < low_[c] ? low : low_[c];
  high_[c] = high > high_[c] ? high : high_[c];
  numbers_[c] += keys_.numbers[c];
  keys_.low[c] = keys_.longLow[c] = std::numeric_limits<int64_t>::max();
  keys_.high[c] = keys_.longHigh[c] = std::numeric_limits<int64_t>::min();
  keys_.numbers[c] = 0;
}

void TraceScanner::handOnRun() {
  for (size_t c = 0; c < channels_; ++c) {
    foldKeys(c);
    traces_.channels[c].addRows(runRows_, numbers_[c], low_[c], high_[c]);
  }
  startRun();
}

namespace {

// Any field but the usual: read as traceRow reads it. Out of line, to keep the usual path's
// loop small.
[[gnu::noinline]] bool otherFieldNumber(const char* begin, const char* end, double* value) {
  return ChannelTrace::fieldNumber(std::string_view(begin, static_cast<size_t>(end - begin)),
                                   value);
}

}  // namespace

inline void TraceScanner::takeField(size_t c, const char* begin, const char* end) {
  double value;
  if (readShortDecimal(begin, static_cast<size_t>(end - begin), &value) ||
      otherFieldNumber(begin, end, &value))
    takeNumber(c, value);
}

void TraceScanner::feed(const char* data, size_t size) {
  const char* p = data;
  const char* const end = data + size;
  while (p < end) {
    if (ended_) {
      if (afterCarriageReturn_ && *p == kLineFeed) {
        afterCarriageReturn_ = false;
        ++p;
        continue;
      }
      // A byte follows the kept line's end: that line is a row, and the next begins here.
      ended_ = false;
      afterCarriageReturn_ = false;
      traceCarried();
      continue;
    }
    if (carried_ == 0) {
      // At a line's start. The lines that end far enough before the end of data are rows (a
      // byte follows each end) and are read where they lie.
      const char* lines = afterLastLineEnd(p, end, kOverRead);
      if (lines > p) {
        // Rows read whole look for a character cut short themselves.
        if (!wholeRows_ && holdsLeadBytes(p, lines))
          traceDecodedLines(p, lines);
        else
          traceLines(p, lines);
        p = lines;
        continue;
      }
    }
    // A line near the end of data, or cut by it: kept until it is known to be a row.
    const char* lineEnd = findLineEnd(p, end);
    const size_t length = static_cast<size_t>(lineEnd - p);
    if (carry_.size() < carried_ + length + 1 + kOverRead)
      carry_.resize(carried_ + length + 1 + kOverRead);
    std::memcpy(carry_.data() + carried_, p, length);
    carried_ += length;
    if (lineEnd == end) return;
    ended_ = true;
    afterCarriageReturn_ = *lineEnd == kCarriageReturn;
    p = lineEnd + 1;
    // An empty line kept (carried_ 0) is told apart from a line's start by ended_.
  }
}

void TraceScanner::traceCarried() {
  carried_ =
      static_cast<size_t>(decodedLineEnd(carry_.data(), carry_.data() + carried_) - carry_.data());
  carry_[carried_] = kLineFeed;  // its end, for the line to be read as any other
  traceLines(carry_.data(), carry_.data() + carried_ + 1);
  carried_ = 0;
}

void TraceScanner::traceDecodedLines(const char* begin, const char* end) {
  for (const char* line = begin; line < end;) {
    const char* lineEnd = findLineEnd(line, end);
    const char* next = afterLineEnd(lineEnd, end);
    if (decodedLineEnd(line, lineEnd) == lineEnd) {
      traceFields(line, next);
    } else {  // cut short: kept, where it is cut
      const size_t length = static_cast<size_t>(lineEnd - line);
      if (carry_.size() < length + 1 + kOverRead) carry_.resize(length + 1 + kOverRead);
      std::memcpy(carry_.data(), line, length);
      carried_ = length;
      traceCarried();
    }
    line = next;
  }
}

void TraceScanner::finish() {
  // Whatever was kept is the file's last line: no row.
  carried_ = 0;
  ended_ = false;
  afterCarriageReturn_ = false;
  if (runRows_ > 0) handOnRun();
}

void TraceScanner::traceLines(const char* begin, const char* end) {
  if (!wholeRows_) {
    traceFields(begin, end);
    return;
  }
  for (const char* row = begin; row < end;) {
    // As many rows read whole as the run has room for, or up to one of another form.
    const char* next = end;
    const size_t read = traceShortRows(row, end, channels_, keys_, runRoom_ - runRows_, &next);
    rows_ += read;
    runRows_ += read;
    if (runRows_ == runRoom_) handOnRun();
    row = next;
    if (row == end || read > 0) continue;
    // A row of another form: field by field, as the reader decodes it.
    next = afterLineEnd(findLineEnd(row, end), end);
    traceDecodedLines(row, next);
    row = next;
  }
}

void TraceScanner::traceFields(const char* begin, const char* end) {
  assert(begin < end && isLineEnd(end[-1]));
  size_t field = 0;  // of the current row: 0 is the time, n channel n
  const char* fieldStart = begin;
  for (const char* chunk = begin; chunk < end; chunk += 64) {
    uint64_t commas;
    uint64_t ends;
    stopMasks(chunk, &commas, &ends);
    const size_t left = static_cast<size_t>(end - chunk);
    if (left < 64) {
      const uint64_t inside = (uint64_t{1} << left) - 1;
      commas &= inside;
      ends &= inside;
    }
    for (uint64_t stops = commas | ends; stops != 0; stops &= stops - 1) {
      const int i = std::countr_zero(stops);
      const char* const at = chunk + i;
      const bool lineEnd = (ends >> i) & 1;
      if (lineEnd && *at == kLineFeed && at > begin && at[-1] == kCarriageReturn) {
        fieldStart = at + 1;  // the LF of a CR LF: the row ended at the CR
        continue;
      }
      // field - 1 wraps for the time: no channel's.
      if (field - 1 < channels_) takeField(field - 1, fieldStart, at);
      fieldStart = at + 1;
      if (lineEnd) {
        endRow();
        field = 0;
      } else {
        ++field;
      }
    }
  }
}

}  // namespace quorvel
