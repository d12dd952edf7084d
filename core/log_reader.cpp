#include "log_reader.h"

#include <cstring>
#include <thread>

#include "fault_seams.h"
#include "file_identity.h"
#include "input_file.h"
#include "line_ends.h"
#include "log_header.h"
#include "memory_prefault.h"
#include "out_of_memory.h"
#include "threads.h"
#include "utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel {

namespace {

// The fuzz build reads in tiny blocks, so that block edges fall everywhere.
#ifndef QUORVEL_READ_BLOCK
#define QUORVEL_READ_BLOCK (1 << 20)
#endif
constexpr size_t kReadBlock = QUORVEL_READ_BLOCK;

// Bytes that need no decoding and end no line: ASCII except NUL, CR and LF.
bool isPlain(unsigned char b) {
  return b < 0x80 && b != 0 && b != kCarriageReturn && b != kLineFeed;
}

// Length of the run of plain bytes at the start of [p, end).
size_t plainRunLength(const unsigned char* p, const unsigned char* end) {
  const unsigned char* start = p;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLineFeed));
  const __m128i nul = _mm_setzero_si128();
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                 _mm_cmpeq_epi8(v, nul));
    // The sign bit of each byte marks non-ASCII bytes directly.
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(stops, v)));
    if (mask != 0) return static_cast<size_t>(p - start) + __builtin_ctz(mask);
    p += 16;
  }
#endif
  while (p < end && isPlain(*p)) ++p;
  return static_cast<size_t>(p - start);
}

// Bytes in a character whose first byte is lead (lead >= 0xC0 and <= 0xF7).
int characterLength(unsigned char lead) {
  if (lead <= 0xDF) return 2;
  if (lead <= 0xEF) return 3;
  return 4;
}

}  // namespace

LogReader::LogReader(LogData& log) : log_(log), out_(log.dataRows.buffer()) {
  lineStart_ = log_.dataRows.committedBytes();
}

template <bool kToHeader>
size_t LogReader::feedBytes(const char* data, size_t size) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const unsigned char* end = p + size;
  while (p < end) {
    if (!lineOpen_) {
      // The LF of a CR LF pair still belongs to the line end before.
      if (afterCarriageReturn_) {
        afterCarriageReturn_ = false;
        if (*p == kLineFeed) {
          ++p;
          continue;
        }
      }
      startLine();
      if (kToHeader && log_.headerFound)
        return static_cast<size_t>(p - reinterpret_cast<const unsigned char*>(data));
    }
    if (groupNeed_ == 0) {
      size_t run = plainRunLength(p, end);
      if (run > 0) {
        out_.append(reinterpret_cast<const char*>(p), run);
        p += run;
        // The usual data line: plain bytes ended by CR LF or LF, with the next line's first
        // byte already at hand. The line is a row at once (endLine, then startLine).
        if (log_.headerFound && end - p > 2) {
          const size_t lineEnd = p[0] == kCarriageReturn && p[1] == kLineFeed ? 2
                                 : p[0] == kLineFeed                          ? 1
                                                                              : 0;
          if (lineEnd > 0) {
            log_.dataRows.closeRow();
            lineStart_ = out_.size();
            p += lineEnd;
          }
        }
        continue;
      }
    }
    takeByte(*p++);
  }
  return size;
}

template size_t LogReader::feedBytes<false>(const char*, size_t);
template size_t LogReader::feedBytes<true>(const char*, size_t);

void LogReader::startLine() {
  // A byte follows the line read before, so that line was not the file's last: use it.
  if (linePending_) commitPendingLine();
  lineOpen_ = true;
}

void LogReader::takeByte(unsigned char b) {
  if (b == kCarriageReturn || b == kLineFeed || b == 0) {
    // A line end always ends the line, also inside a character; that character is dropped.
    groupNeed_ = 0;
    endLine(b == kCarriageReturn);
    return;
  }
  if (groupNeed_ > 0) {
    group_[groupHave_++] = b;
    if (groupHave_ == groupNeed_) {
      std::string character;  // a few bytes: no allocation
      appendWellFormedUtf8(character, reinterpret_cast<const char*>(group_), groupHave_);
      out_.append(character);
      groupNeed_ = 0;
    }
    return;
  }
  if (b < 0x80) {
    out_.push_back(static_cast<char>(b));
  } else if (b <= 0xBF || b >= 0xF8) {
    out_.push_back('?');
  } else {
    group_[0] = b;
    groupHave_ = 1;
    groupNeed_ = characterLength(b);
  }
}

void LogReader::endLine(bool byCarriageReturn) {
  lineOpen_ = false;
  linePending_ = true;
  afterCarriageReturn_ = byCarriageReturn;
}

void LogReader::commitPendingLine() {
  linePending_ = false;
  if (log_.headerFound) {
    log_.dataRows.closeRow();
  } else {
    ++linesBeforeRows_;
    if (out_.size() > lineStart_ && out_[lineStart_] == '"')
      takeHeader(std::string(out_.view(lineStart_)));
    out_.truncate(lineStart_);
  }
  lineStart_ = out_.size();
}

void LogReader::finish() {
  // Whatever was read last is the file's last line: a character cut short is dropped, and the
  // line itself is never used.
  groupNeed_ = 0;
  lineOpen_ = false;
  linePending_ = false;
  afterCarriageReturn_ = false;
  out_.truncate(lineStart_);
}

void LogReader::takeRows(RowStore& rows) { lineStart_ -= log_.dataRows.moveRowsTo(rows); }

void LogReader::takeHeader(std::string line) {
  if (countOccurrences(line, "AFR") == 2) line.replace(line.find("AFR"), 3, "Lambda");
  size_t fields = countOccurrences(line, "\",\"") + 1;
  // Only the time column and nine channels fit the table; further fields are ignored.
  log_.fieldCount = static_cast<int32_t>(fields < kChannelTableSize ? fields : kChannelTableSize);
  log_.headerLine = std::move(line);
  log_.headerFound = true;
}

bool readLogBlock(InputFile& file, uint64_t offset, char* buffer, size_t capacity, size_t* got,
                  const FaultSeams& seams, std::string* err) {
  if (seams.read && !seams.read()) {
    if (err) *err = "input/output error";
    return false;
  }
  return file.readAt(offset, buffer, capacity, got, err);
}

bool logState(const InputFile& file, const FaultSeams& seams, FileState* state, std::string* err) {
  if (!file.state(state, err)) return false;
  if (seams.fileState) seams.fileState(state);
  return true;
}

bool readLog(InputFile& file, LogData& log, std::string* err, const FaultSeams* seams) {
  const FaultSeams none;
  if (!seams) seams = &none;
  return unlessOutOfMemory(err, [&] {
    uint64_t size = 0;
    const bool sized = file.size(&size, nullptr);
    uint64_t consumed = 0;
    bool reserved = false;
    std::thread prefault;
    // Joined on every way out: the prefault must end before the buffer may go away.
    struct Joiner {
      std::thread& thread;
      ~Joiner() {
        if (thread.joinable()) thread.join();
      }
    } joiner{prefault};
    LogReader reader(log);
    std::string block(kReadBlock, '\0');
    for (;;) {
      size_t got = 0;
      if (!readLogBlock(file, consumed, block.data(), block.size(), &got, *seams, err))
        return false;
      if (got == 0) break;
      reader.feed(block.data(), got);
      consumed += got;
      // Once the header is found the rest of the file is rows, taking about its size: reserve
      // it then, so the buffer is not copied while it grows. A file without a header (however
      // large) reserves nothing.
      if (!reserved && log.headerFound && sized && size > consumed) {
        RowStore& rows = log.dataRows;
        rows.reserve(rows.buffer().size() + static_cast<size_t>(size - consumed) + 64);
        // Fresh memory costs a page fault per page: another core, where one can be had,
        // takes those faults ahead of the reader while it reads.
        TextBuffer& text = rows.buffer();
        char* ahead = text.data() + text.size();
        size_t length = text.capacity() - text.size();
        startThread(
            &prefault, [ahead, length] { prepareMemory(ahead, length); }, *seams, nullptr);
        reserved = true;
      }
    }
    reader.finish();
    return true;
  });
}

}  // namespace quorvel
