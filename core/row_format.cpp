#include "row_format.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "channel_table.h"
#include "dif_syntax.h"
#include "atomic_output_file.h"
#include "numbers.h"

namespace quorvel {

namespace {

// A field longer than this is written from the log's own text instead of being copied into a
// block: a log of giant fields then costs no second copy of itself. The fuzz build makes it
// tiny, so that this path is taken.
#ifndef QUORVEL_WRITE_BUFFER
#define QUORVEL_WRITE_BUFFER (1 << 20)
#endif
constexpr size_t kGiantField = QUORVEL_WRITE_BUFFER / 2;
// The most one cell takes beside its value: "0,", 25 characters of a time, "\r\nV\r\n"; a
// short value's 16-byte move (putValue) stays within it too.
constexpr size_t kCellOverhead = 32;

// Copies text to out and returns the position after it.
char* put(char* out, std::string_view text) {
  if (text.empty()) return out;  // an empty view may hold no pointer at all
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// Copies a field's value to out (which has room for 16 bytes more than the value) and returns
// the position after it. A short value goes in one 16-byte move where 16 bytes may be read
// from its start (before readableEnd): no call for the common short field.
char* putValue(char* out, std::string_view value, const char* readableEnd) {
  if (value.size() <= 16 && value.data() != nullptr && readableEnd - value.data() >= 16) {
    std::memcpy(out, value.data(), 16);
    return out + value.size();
  }
  return put(out, value);
}

// Field n (1-based) of a data row split at commas; empty beyond the row's last field. The
// one pass that splits the row also notes which fields hold a ":", the only ones that may be
// times.
struct RowFields {
  // Splits the row at p, which runs up to the row store's separator, into its first maxFields
  // fields, and returns the position after the separator: one pass over the row finds its
  // fields, their colons and its end. Reads nothing at or after end (the stored text's end).
  const char* splitStored(const char* p, const char* end, int maxFields) {
    count = 0;
    const char* begin = p;
    bool colon = false;
#if defined(__SSE2__)
    // Sixteen bytes at a time: where the commas, colons and the row's end are.
    const __m128i commas = _mm_set1_epi8(',');
    const __m128i colons = _mm_set1_epi8(':');
    const __m128i ends = _mm_set1_epi8(RowStore::kSeparator);
    for (; end - p >= 16; p += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      unsigned commaBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, commas)));
      unsigned colonBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, colons)));
      const unsigned endBits =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, ends)));
      // Only what comes before the row's end belongs to the row.
      const unsigned inRow = endBits ? (endBits & -endBits) - 1 : 0xFFFFu;
      commaBits &= inRow;
      colonBits &= inRow;
      while (commaBits) {
        const unsigned at = static_cast<unsigned>(__builtin_ctz(commaBits));
        const unsigned before = (1u << at) - 1;
        if (colonBits & before) colon = true;
        colonBits &= ~before;
        set(begin, p + at, colon);
        if (count == maxFields) return skipToEnd(p + at, end);
        begin = p + at + 1;
        colon = false;
        commaBits &= commaBits - 1;
      }
      if (colonBits) colon = true;
      if (endBits) {
        const char* rowEnd = p + __builtin_ctz(endBits);
        set(begin, rowEnd, colon);
        return rowEnd + 1;
      }
    }
#endif
    for (;; ++p) {
      const char c = *p;
      if (c == ',') {
        set(begin, p, colon);
        if (count == maxFields) return skipToEnd(p, end);
        begin = p + 1;
        colon = false;
      } else if (c == ':') {
        colon = true;
      } else if (c == RowStore::kSeparator) {
        set(begin, p, colon);
        return p + 1;
      }
    }
  }

  std::string_view field(int n) const { return n <= count ? fields[n - 1] : std::string_view(); }
  bool mayBeTime(int n) const { return n <= count && colons[n - 1]; }

  std::string_view fields[kChannelTableSize];
  bool colons[kChannelTableSize] = {};
  int count = 0;

 private:
  void set(const char* begin, const char* end, bool colon) {
    fields[count] = std::string_view(begin, static_cast<size_t>(end - begin));
    colons[count++] = colon;
  }

  // Fields past the header's are not read: the position after the row's end from p on.
  static const char* skipToEnd(const char* p, const char* end) {
    const void* separator = std::memchr(p, RowStore::kSeparator, static_cast<size_t>(end - p));
    return static_cast<const char*>(separator) + 1;
  }
};

}  // namespace

char* FormattedRows::space(size_t size) {
  if (capacity_ - used_ < size) {
    size_t grown = std::max(capacity_ * 2, used_ + size);
    std::unique_ptr<char[]> larger(new char[grown]);
    if (used_ > 0) std::memcpy(larger.get(), bytes_.get(), used_);
    bytes_ = std::move(larger);
    capacity_ = grown;
  }
  return bytes_.get() + used_;
}

bool FormattedRows::writeTo(AtomicOutputFile& file, std::string* err) const {
  size_t at = 0;
  for (const auto& [offset, text] : splices_) {
    if (!file.write(bytes_.get() + at, offset - at, err)) return false;
    if (!file.write(text.data(), text.size(), err)) return false;
    at = offset;
  }
  return file.write(bytes_.get() + at, used_ - at, err);
}

void RowFormatter::format(const RowRun& run, FormattedRows& out) const {
  out.used_ = 0;
  out.splices_.clear();
  RowFields row;
  RowStore::Reader reader(*run.store, run.first);
  // The exported fields are distinct parts of the row, so together they are no longer than
  // the row; a giant one is spliced in, not copied.
  const size_t cells = fieldNumbers_.size();
  const size_t mostCopied = cells * kGiantField;
  for (size_t i = 0; i < run.count; ++i) {
    const char* start = reader.rowStart();
    const char* next = row.splitStored(start, reader.textEnd(), maxFields_);
    reader.skipRow(next);
    const size_t rowLength = static_cast<size_t>(next - start) - 1;
    const size_t need =
        kDifTupleStart.size() + cells * kCellOverhead + std::min(rowLength, mostCopied);
    char* at = put(out.space(need), kDifTupleStart);
    for (int n : fieldNumbers_) {
      std::string_view value = row.field(n);
      int32_t time = row.mayBeTime(n) ? parseTimeValueMs(value) : -1;
      at = put(at, kDifNumberStart);
      if (time >= 0) {
        at = writeSecondsFromMs(at, time - startTimeMs_);
      } else if (value.size() > kGiantField) {
        out.advance(at);
        out.splices_.emplace_back(out.used_, value);
      } else {
        at = putValue(at, value, reader.textEnd());
      }
      at = put(at, kDifNumberEnd);
    }
    out.advance(at);
  }
}

bool findStartTime(const RowStore& rows, int32_t* timeMs) {
  RowFields row;
  for (RowStore::Reader reader(rows); reader.row() < rows.size();) {
    reader.skipRow(row.splitStored(reader.rowStart(), reader.textEnd(), 1));
    int32_t time = parseTimeValueMs(row.field(1));
    if (time >= 0) {
      *timeMs = time;
      return true;
    }
  }
  return false;
}

}  // namespace quorvel
