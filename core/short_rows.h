// The usual data row read whole in a few vector instructions, where the processor has them
// (x86-64 with AVX-512 VBMI2; not in the Windows build, whose compiler does not align the
// stack for them): the trace scanner's fast way through a log of short rows of plain
// decimals. A row of another form is left to the scanner's own reading, field by field.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel {

// Each channel's least and greatest number of the rows read by traceShortRows since they
// were last taken, as keys that compare as their values do, and how many numbers there were.
// A number of at most four digits before the point and four after it (the usual) has a short
// key: its eight digits, the first the highest, one to a byte, in a 64-bit integer, negated
// for a negative number; a number of more digits a long key: its value in hundred-millionths
// (kShortRowKeyScale). Channel n at n - 1; no number: low the greatest int64, high the least.
// shortRowRange gives the numbers.
struct alignas(64) ShortRowKeys {
  int64_t low[16];
  int64_t high[16];
  int64_t longLow[16];
  int64_t longHigh[16];
  uint64_t numbers[16];
  ShortRowKeys() { clear(); }
  void clear();
};

// A long key's value is key / kShortRowKeyScale: one rounding of the exact quotient, which is
// the number the field's text writes, as ChannelTrace::fieldNumber reads it.
constexpr double kShortRowKeyScale = 1e8;

// Channel c's least and greatest number in keys (c: the channel's number - 1), each the same
// double as ChannelTrace::fieldNumber reads from its text. False where it holds none.
bool shortRowRange(const ShortRowKeys& keys, size_t c, double* low, double* high);

// Whether traceShortRows can read rows on this processor (false: it never reads one).
bool shortRowsRead();

// Reads the rows of [begin, end) one after another while they are of the usual form, until
// one is of another form, most have been read, or end. A row is the bytes before a line end
// (CR, LF, CR LF or NUL); the usual form: shorter than 64 bytes, no character cut short by
// its line end (no byte C0-FF among its last three), and every one of its first channels
// fields (after the time, which may be anything) either empty of digits (no number) or a
// plain decimal: an optional "-", then at most seven digits, optionally a "." and at most
// eight digits more, at least one digit in all, and not a negative zero. Fields past channels
// may hold anything. [begin, end) begins where a line begins (not at the LF of a CR LF), ends
// right after a line end, and has 64 readable bytes after it. Returns the rows read, each
// number taken into keys, with *next where the next row begins (end when the rows ran out);
// 0 with *next begin where shortRowsRead() is false.
size_t traceShortRows(const char* begin, const char* end, size_t channels, ShortRowKeys& keys,
                      size_t most, const char** next);

}  // namespace quorvel
