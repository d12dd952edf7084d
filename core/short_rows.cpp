#include "short_rows.h"

#include <algorithm>
#include <limits>

#include "line_ends.h"

#if defined(__x86_64__) && !defined(_WIN32) && (defined(__GNUC__) || defined(__clang__))
#define QUORVEL_SHORT_ROWS 1
#include <immintrin.h>
#if !defined(__clang__)
// GCC's own permute intrinsics start from an "undefined" vector that it then warns about.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif

namespace quorvel {

void ShortRowKeys::clear() {
  std::fill_n(low, 16, std::numeric_limits<int64_t>::max());
  std::fill_n(high, 16, std::numeric_limits<int64_t>::min());
  std::fill_n(longLow, 16, std::numeric_limits<int64_t>::max());
  std::fill_n(longHigh, 16, std::numeric_limits<int64_t>::min());
  std::fill_n(numbers, 16, uint64_t{0});
}

namespace {

// A short key's number: its digits as the whole number they write in ten-thousandths, then
// one rounding of the exact quotient, as for a long key.
double shortKeyValue(int64_t key) {
  const bool negative = key < 0;
  auto digits = static_cast<uint64_t>(negative ? -key : key);
  uint64_t whole = 0;
  for (int shift = 56; shift >= 0; shift -= 8) whole = whole * 10 + ((digits >> shift) & 0xFF);
  const double value = static_cast<double>(whole) / 1e4;
  return negative ? -value : value;
}

}  // namespace

bool shortRowRange(const ShortRowKeys& keys, size_t c, double* low, double* high) {
  if (keys.numbers[c] == 0) return false;
  const bool anyShort = keys.low[c] <= keys.high[c];
  const bool anyLong = keys.longLow[c] <= keys.longHigh[c];
  const double longLow = static_cast<double>(keys.longLow[c]) / kShortRowKeyScale;
  const double longHigh = static_cast<double>(keys.longHigh[c]) / kShortRowKeyScale;
  *low = anyShort ? shortKeyValue(keys.low[c]) : longLow;
  *high = anyShort ? shortKeyValue(keys.high[c]) : longHigh;
  // Equal numbers are one double (no negative zero is read whole): which is kept is moot.
  if (anyShort && anyLong) {
    *low = longLow < *low ? longLow : *low;
    *high = longHigh > *high ? longHigh : *high;
  }
  return true;
}

#if QUORVEL_SHORT_ROWS

namespace {

#define QUORVEL_VECTOR_ROWS \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))

// Byte i: i + shift.
QUORVEL_VECTOR_ROWS inline __m512i shiftedIndex(int shift) {
  alignas(64) uint8_t bytes[64];
  for (int i = 0; i < 64; ++i) bytes[i] = static_cast<uint8_t>(i + shift);
  return _mm512_load_si512(bytes);
}

// The constants of slots of width bytes for the fields in lanes first on (64 / width of
// them): byte i is byte k = i % width of slot s = i / width, for lane first + s.
struct SlotLayout {
  __m512i lanes;    // first + s
  __m512i counts;   // where to find the counts: whole (k below half), fraction (64 + lane)
  __m512i least;    // the count that holds byte k: half - k, k - half + 1
  __m512i offsets;  // the source of byte k from the stop: k - half, k - half + 1
};

QUORVEL_VECTOR_ROWS inline SlotLayout slotLayout(int width, int first) {
  alignas(64) uint8_t lanes[64];
  alignas(64) uint8_t counts[64];
  alignas(64) int8_t least[64];
  alignas(64) int8_t offsets[64];
  const int half = width / 2;
  for (int i = 0; i < 64; ++i) {
    const int k = i % width;
    const int lane = first + i / width;
    lanes[i] = static_cast<uint8_t>(lane);
    counts[i] = static_cast<uint8_t>(k < half ? lane : 64 + lane);
    least[i] = static_cast<int8_t>(k < half ? half - k : k - half + 1);
    offsets[i] = static_cast<int8_t>(k < half ? k - half : k - half + 1);
  }
  return {_mm512_load_si512(lanes), _mm512_load_si512(counts), _mm512_load_si512(least),
          _mm512_load_si512(offsets)};
}

// The fields of one row, lane j for channel j + 1 (its field j + 1).
struct RowFields {
  __m512i v;         // the row's first 64 bytes
  __m512i stop;      // where the field's point is, or its end without one
  __m512i whole;     // its digits before the point
  __m512i fraction;  // its digits after it
};

const int16_t kTens = 0x010A;          // bytes 10, 1
const int32_t kHundreds = 0x00010064;  // words 100, 1

// Every constant a row's reading uses, made once for a run of rows: made inside the loop, the
// compiler loads or broadcasts each of them again for every row.
struct RowConstants {
  __m512i cr, lf, leads, comma, zero, ten, point, minus, one;
  __m512i four, seven, eight;
  __m512i iota, next;  // byte i: i, i + 1
  SlotLayout narrow0, narrow8, wide0, wide4, wide8;
  __m512i tens, hundreds, tenThousands, scale, evens, reversed;
};

QUORVEL_VECTOR_ROWS inline RowConstants rowConstants() {
  return {_mm512_set1_epi8('\r'), _mm512_set1_epi8('\n'), _mm512_set1_epi8(static_cast<char>(0xC0)),
          _mm512_set1_epi8(','), _mm512_set1_epi8('0'), _mm512_set1_epi8(10), _mm512_set1_epi8('.'),
          _mm512_set1_epi8('-'), _mm512_set1_epi8(1), _mm512_set1_epi8(4), _mm512_set1_epi8(7),
          _mm512_set1_epi8(8), shiftedIndex(0), shiftedIndex(1), slotLayout(8, 0), slotLayout(8, 8),
          slotLayout(16, 0), slotLayout(16, 4), slotLayout(16, 8), _mm512_set1_epi16(kTens),
          _mm512_set1_epi32(kHundreds),
          _mm512_set1_epi32(0x00012710),  // words 10000, 1
          _mm512_set1_epi64(static_cast<int64_t>(kShortRowKeyScale)),
          _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0),
          // Each 64-bit lane's bytes reversed (the shuffle picks within 128-bit lanes).
          _mm512_set_epi64(0x08090A0B0C0D0E0F, 0x0001020304050607, 0x08090A0B0C0D0E0F,
                           0x0001020304050607, 0x08090A0B0C0D0E0F, 0x0001020304050607,
                           0x08090A0B0C0D0E0F, 0x0001020304050607)};
}

// The digits of the fields of a layout put into its slots (the integer part right-aligned in
// the first half, the fraction left-aligned in the second, zeros elsewhere), as numbers 0-9.
QUORVEL_VECTOR_ROWS inline __m512i slotDigits(const RowFields& row, const SlotLayout& layout,
                                              const RowConstants& k) {
  const __m512i source =
      _mm512_add_epi8(_mm512_permutexvar_epi8(layout.lanes, row.stop), layout.offsets);
  // Byte k holds a digit where the field has that many digits on its side of the stop.
  const __m512i count = _mm512_permutex2var_epi8(row.whole, layout.counts, row.fraction);
  const __mmask64 held = _mm512_cmpge_epu8_mask(count, layout.least);
  return _mm512_maskz_sub_epi8(held, _mm512_permutexvar_epi8(source, row.v), k.zero);
}

// The short keys of the fields in lanes first to first + 7, of at most four digits before the
// point and four after it: one to each 64-bit lane, its slot's bytes in reverse order (the
// first digit the highest byte).
QUORVEL_VECTOR_ROWS inline __m512i narrowKeys(const RowFields& row, const SlotLayout& layout,
                                              const RowConstants& k) {
  return _mm512_shuffle_epi8(slotDigits(row, layout, k), k.reversed);
}

// The keys of the fields in lanes first to first + 3, of at most eight digits before the
// point and eight after it: lane s's in 64-bit lanes 2 s and 2 s + 1.
QUORVEL_VECTOR_ROWS inline __m512i wideKeys(const RowFields& row, const SlotLayout& layout,
                                            const RowConstants& k) {
  const __m512i fours =
      _mm512_madd_epi16(_mm512_maddubs_epi16(slotDigits(row, layout, k), k.tens), k.hundreds);
  const __m512i eights = _mm512_madd_epi16(_mm512_packus_epi32(fours, fours), k.tenThousands);
  return _mm512_add_epi64(_mm512_mul_epu32(eights, k.scale), _mm512_srli_epi64(eights, 32));
}

// The keys of the rows read in one call, kept in registers while they are read: kept in
// ShortRowKeys, every row would load and store them again. 8: channels 1-8, 9: channel 9 in
// lane 0.
struct RunKeys {
  __m512i low8, high8, longLow8, longHigh8, numbers8;
  __m512i low9, high9, longLow9, longHigh9, numbers9;
};

QUORVEL_VECTOR_ROWS inline RunKeys loadRunKeys(const ShortRowKeys& keys) {
  return {_mm512_load_si512(keys.low),          _mm512_load_si512(keys.high),
          _mm512_load_si512(keys.longLow),      _mm512_load_si512(keys.longHigh),
          _mm512_load_si512(keys.numbers),      _mm512_load_si512(keys.low + 8),
          _mm512_load_si512(keys.high + 8),     _mm512_load_si512(keys.longLow + 8),
          _mm512_load_si512(keys.longHigh + 8), _mm512_load_si512(keys.numbers + 8)};
}

QUORVEL_VECTOR_ROWS inline void storeRunKeys(const RunKeys& run, ShortRowKeys& keys) {
  _mm512_store_si512(keys.low, run.low8);
  _mm512_store_si512(keys.high, run.high8);
  _mm512_store_si512(keys.longLow, run.longLow8);
  _mm512_store_si512(keys.longHigh, run.longHigh8);
  _mm512_store_si512(keys.numbers, run.numbers8);
  _mm512_store_si512(keys.low + 8, run.low9);
  _mm512_store_si512(keys.high + 8, run.high9);
  _mm512_store_si512(keys.longLow + 8, run.longLow9);
  _mm512_store_si512(keys.longHigh + 8, run.longHigh9);
  _mm512_store_si512(keys.numbers + 8, run.numbers9);
}

// Reads the row whose first 64 bytes are bytes and whose line end is at length into keys:
// false (keys untouched) where it is of another form.
[[gnu::always_inline]] QUORVEL_VECTOR_ROWS inline bool vectorRow(__m512i bytes, unsigned length,
                                                                 size_t channels, RunKeys& keys,
                                                                 const RowConstants& k) {
  RowFields row;
  row.v = bytes;
  const __m512i v = row.v;
  const uint64_t line = (uint64_t{1} << length) - 1;
  // A character that the line end cuts short (a byte C0-FF among the last three) is dropped
  // with the bytes it took: the row is another's to read.
  const uint64_t lastThree = line & ~(line >> 3);
  if ((_mm512_cmpge_epu8_mask(v, k.leads) & lastThree) != 0) return false;
  const uint64_t commas = _mm512_cmpeq_epi8_mask(v, k.comma) & line;
  // Separator j ends field j (0: the time); the line end ends the last.
  const uint64_t separators = commas | (uint64_t{1} << length);
  const auto fields = static_cast<unsigned>(
      std::min<uint64_t>(static_cast<uint64_t>(_mm_popcnt_u64(commas)), channels));
  if (fields == 0) return true;  // no channel's field: no number

  // The channels' fields hold digits, points and a minus at a field's start only.
  const auto first = static_cast<unsigned>(_tzcnt_u64(commas));
  const auto limit =
      static_cast<unsigned>(_tzcnt_u64(_pdep_u64(uint64_t{1} << fields, separators)));
  const uint64_t region = ((uint64_t{1} << limit) - 1) & ~((uint64_t{2} << first) - 1);
  const uint64_t digits = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, k.zero), k.ten);
  const uint64_t points = _mm512_cmpeq_epi8_mask(v, k.point) & region;
  const uint64_t minuses = _mm512_cmpeq_epi8_mask(v, k.minus) & region;
  const uint64_t starts = commas << 1;
  if ((region & ~(digits | points | minuses | commas)) != 0 || (minuses & ~starts) != 0)
    return false;

  const uint64_t lanes = (uint64_t{1} << fields) - 1;
  const __m512i iota = k.iota;
  const __m512i one = k.one;
  const __m512i separatorAt = _mm512_maskz_compress_epi8(separators, iota);
  const __m512i start = _mm512_add_epi8(separatorAt, one);
  const __m512i end = _mm512_permutexvar_epi8(k.next, separatorAt);
  const uint64_t negative = _pext_u64(minuses, starts) & lanes;
  const __m512i digitsStart = _mm512_mask_add_epi8(start, negative, start, one);
  // The stops (points and separators) in order, as bits: 1 a separator, 0 a point. Field
  // j + 1 has a point where the stop before its separator (j + 1) is one; the points, in
  // order, go to those fields.
  const uint64_t kinds = _pext_u64(separators, points | separators);
  const uint64_t pointed = (_pext_u64(~kinds << 1, kinds) >> 1) & lanes;
  // A field of two points: another form.
  if (_mm_popcnt_u64(points) != _mm_popcnt_u64(pointed)) return false;
  const __m512i pointAt =
      _mm512_maskz_expand_epi8(pointed, _mm512_maskz_compress_epi8(points, iota));
  row.stop = _mm512_mask_mov_epi8(end, pointed, pointAt);
  row.whole = _mm512_sub_epi8(row.stop, digitsStart);
  row.fraction = _mm512_maskz_sub_epi8(pointed, _mm512_sub_epi8(end, row.stop), one);
  const __m512i digitCount = _mm512_or_si512(row.whole, row.fraction);
  const __mmask64 numbers = _mm512_mask_test_epi8_mask(lanes, digitCount, digitCount);

  // Each channel's digits into a slot, its integer part and fraction as two numbers, joined
  // into a key. Fields of at most four digits before and after the point (the usual) in
  // slots of eight bytes, eight channels to a vector; others of at most seven and eight in
  // slots of sixteen, four to a vector.
  const __mmask64 wider = _mm512_mask_cmpgt_epu8_mask(lanes, row.whole, k.four) |
                          _mm512_mask_cmpgt_epu8_mask(lanes, row.fraction, k.four);
  __m512i keys8;  // channels 1-8
  __m512i ninth;  // channel 9, in lane 0
  if (wider == 0) {
    keys8 = narrowKeys(row, k.narrow0, k);
    ninth = fields > 8 ? narrowKeys(row, k.narrow8, k) : _mm512_setzero_si512();
  } else {
    if ((_mm512_mask_cmpgt_epu8_mask(lanes, row.whole, k.seven) |
         _mm512_mask_cmpgt_epu8_mask(lanes, row.fraction, k.eight)) != 0)
      return false;
    keys8 =
        _mm512_permutex2var_epi64(wideKeys(row, k.wide0, k), k.evens,
                                  fields > 4 ? wideKeys(row, k.wide4, k) : _mm512_setzero_si512());
    ninth = fields > 8 ? wideKeys(row, k.wide8, k) : _mm512_setzero_si512();
  }
  const auto negative8 = static_cast<__mmask8>(negative);
  const auto negative9 = static_cast<__mmask8>((negative >> 8) & 1);
  const __m512i zero = _mm512_setzero_si512();
  keys8 = _mm512_mask_sub_epi64(keys8, negative8, zero, keys8);
  ninth = _mm512_mask_sub_epi64(ninth, negative9, zero, ninth);
  const auto numbers8 = static_cast<__mmask8>(numbers);
  const auto numbers9 = static_cast<__mmask8>((numbers >> 8) & 1);
  // A negative zero: its sign is no key's. (Checked on every row: whether a row holds a
  // negative number is no branch the processor can foretell.)
  if ((_mm512_mask_cmpeq_epi64_mask(numbers8 & negative8, keys8, zero) |
       _mm512_mask_cmpeq_epi64_mask(numbers9 & negative9, ninth, zero)) != 0)
    return false;

  const __m512i minusOne = _mm512_set1_epi64(-1);
  keys.numbers8 = _mm512_mask_sub_epi64(keys.numbers8, numbers8, keys.numbers8, minusOne);
  keys.numbers9 = _mm512_mask_sub_epi64(keys.numbers9, numbers9, keys.numbers9, minusOne);
  if (wider == 0) {
    keys.low8 = _mm512_mask_min_epi64(keys.low8, numbers8, keys.low8, keys8);
    keys.high8 = _mm512_mask_max_epi64(keys.high8, numbers8, keys.high8, keys8);
    keys.low9 = _mm512_mask_min_epi64(keys.low9, numbers9, keys.low9, ninth);
    keys.high9 = _mm512_mask_max_epi64(keys.high9, numbers9, keys.high9, ninth);
  } else {
    keys.longLow8 = _mm512_mask_min_epi64(keys.longLow8, numbers8, keys.longLow8, keys8);
    keys.longHigh8 = _mm512_mask_max_epi64(keys.longHigh8, numbers8, keys.longHigh8, keys8);
    keys.longLow9 = _mm512_mask_min_epi64(keys.longLow9, numbers9, keys.longLow9, ninth);
    keys.longHigh9 = _mm512_mask_max_epi64(keys.longHigh9, numbers9, keys.longHigh9, ninth);
  }
  return true;
}

QUORVEL_VECTOR_ROWS size_t vectorRows(const char* begin, const char* end, size_t channels,
                                      ShortRowKeys& keys, size_t most, const char** next) {
  // Row by row: a row shorter than 64 bytes ends within the 64 bytes read at its start, so
  // one read finds its end and holds its fields, and the loop's one branch is the row's.
  const RowConstants k = rowConstants();
  const __m512i cr = k.cr;
  const __m512i lf = k.lf;
  RunKeys run = loadRunKeys(keys);
  size_t rows = 0;
  const char* row = begin;
  while (row < end && rows < most) {
    const __m512i bytes = _mm512_loadu_si512(row);
    const uint64_t ends = _mm512_cmpeq_epi8_mask(bytes, cr) | _mm512_cmpeq_epi8_mask(bytes, lf) |
                          _mm512_testn_epi8_mask(bytes, bytes);
    // No line end in the 64 bytes: a long row. [begin, end) ends right after a line end, so
    // the first one found lies before end.
    if (ends == 0) break;
    const auto length = static_cast<unsigned>(_tzcnt_u64(ends));
    if (!vectorRow(bytes, length, channels, run, k)) break;
    ++rows;
    row = afterLineEnd(row + length, end);
  }
  storeRunKeys(run, keys);
  *next = row;
  return rows;
}

}  // namespace

bool shortRowsRead() {
  static const bool read =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
      __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2");
  return read;
}

size_t traceShortRows(const char* begin, const char* end, size_t channels, ShortRowKeys& keys,
                      size_t most, const char** next) {
  if (!shortRowsRead()) {
    *next = begin;
    return 0;
  }
  return vectorRows(begin, end, channels, keys, most, next);
}

#else

bool shortRowsRead() { return false; }

size_t traceShortRows(const char* begin, const char*, size_t, ShortRowKeys&, size_t,
                      const char** next) {
  *next = begin;
  return 0;
}

#endif

}  // namespace quorvel
