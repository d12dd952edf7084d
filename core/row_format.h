// The export's data tuples: one per data row, its exported fields as number cells, a field
// with a ":" that reads as a time of day written as seconds since the start time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "row_store.h"

namespace quorvel {

class AtomicOutputFile;

// A run of consecutive data rows: rows [first, first + count) of store, which are rows
// [number, number + count) of the whole log.
struct RowRun {
  const RowStore* store = nullptr;
  size_t first = 0;
  size_t count = 0;
  size_t number = 0;
};

// The start time of a log's rows: the time (milliseconds since midnight) in field 1 of the
// first row of rows that holds one there. False when no row of rows does.
bool findStartTime(const RowStore& rows, int32_t* timeMs);

// The formatted tuples of a run: bytes of their own, with giant fields spliced in from the
// run's rows (which must outlive this text until it is written). Reused from run to run, so
// that its buffer is allocated once.
class FormattedRows {
 public:
  // Writes the tuples to file. Returns false with *err on failure.
  bool writeTo(AtomicOutputFile& file, std::string* err) const;
  // Bytes that this text holds now (for tests and memory accounting).
  size_t capacity() const { return capacity_; }

 private:
  friend class RowFormatter;
  // Room for size more bytes at the returned position.
  char* space(size_t size);
  void advance(char* end) { used_ = static_cast<size_t>(end - bytes_.get()); }

  std::unique_ptr<char[]> bytes_;
  size_t capacity_ = 0;
  size_t used_ = 0;
  std::vector<std::pair<size_t, std::string_view>> splices_;  // (offset in bytes_, field)
};

// Formats runs of rows into tuples. Holds no state of its own between calls: several threads
// may format different runs with one formatter at once.
class RowFormatter {
 public:
  // fieldNumbers: the exported fields of each row (1 is the time column); a row is split into
  // at most maxFields fields; times are written as seconds since startTimeMs.
  RowFormatter(std::vector<int> fieldNumbers, int maxFields, int32_t startTimeMs)
      : fieldNumbers_(std::move(fieldNumbers)), maxFields_(maxFields), startTimeMs_(startTimeMs) {}

  // Formats the rows of run into out (emptied first). Throws std::bad_alloc when out cannot
  // grow.
  void format(const RowRun& run, FormattedRows& out) const;

 private:
  const std::vector<int> fieldNumbers_;
  const int maxFields_;
  const int64_t startTimeMs_;
};

}  // namespace quorvel
