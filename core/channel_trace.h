// A picture of one channel's values over a log's rows, kept in fixed memory whatever the log's
// length: a min/max envelope of at most a given number of buckets, each covering the same
// number of consecutive rows. The row count is not known in advance, so a bucket starts as one
// row; when the rows outgrow the buckets, neighbours are merged pairwise and every bucket
// covers twice as many rows. The result is the envelope of the rows cut into runs of
// rowsPerBucket(), the smallest power of two that fits them into the buckets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quorvel {

// What a run of rows holds: how many of its rows held a number, the least and the greatest of
// them (both 0 while it holds none).
struct TraceBucket {
  double low = 0;
  double high = 0;
  uint64_t numbers = 0;
  bool hasNumbers() const { return numbers > 0; }
};

class ChannelTrace {
 public:
  // At most mostBuckets buckets (rounded down to an even number, at least 2), each at first
  // rowsPerBucket rows wide (a power of two: a trace of rows known to be many may start wide,
  // sparing the many short runs and merges of narrow buckets). The buckets' memory is taken
  // here, once; add never allocates.
  explicit ChannelTrace(size_t mostBuckets, size_t rowsPerBucket = 1);
  // The channel's field of the next data row: a number (fieldNumber) is drawn, any other text
  // (a missing field included) is counted as a row without one.
  void add(std::string_view field) {
    double value;
    if (fieldNumber(field, &value))
      addNumber(value);
    else
      addOther();
  }
  void addNumber(double value) {
    TraceBucket& bucket = nextRowsBucket();
    if (numbers_ == 0) {
      lowest_ = highest_ = value;
    } else {
      lowest_ = value < lowest_ ? value : lowest_;
      highest_ = value > highest_ ? value : highest_;
    }
    ++numbers_;
    if (bucket.numbers++ == 0) {
      bucket.low = bucket.high = value;
    } else {
      bucket.low = value < bucket.low ? value : bucket.low;
      bucket.high = value > bucket.high ? value : bucket.high;
    }
  }
  void addOther() { nextRowsBucket(); }

  // How many rows the last bucket takes before the buckets change (a bucket is started, after
  // a merge where every bucket is full): the most that one addRows may add.
  size_t room() const {
    if (buckets_.empty()) return rowsPerBucket_;
    if (rowsInLast_ < rowsPerBucket_) return rowsPerBucket_ - rowsInLast_;
    return buckets_.size() == mostBuckets_ ? 2 * rowsPerBucket_ : rowsPerBucket_;
  }
  // Adds rows consecutive rows at once (at most room(); none is allowed), numbers of which held
  // numbers, the least low and the greatest high (ignored without numbers): the same trace as
  // adding them one by one, where equal numbers keep the first as add does.
  void addRows(size_t rows, size_t numbers, double low, double high);

  size_t rows() const { return rows_; }
  size_t numbers() const { return numbers_; }         // rows that held a number
  size_t others() const { return rows_ - numbers_; }  // rows that did not
  double lowest() const { return lowest_; }           // of every number; 0 without any
  double highest() const { return highest_; }
  bool constant() const { return numbers_ > 0 && lowest_ == highest_; }
  size_t rowsPerBucket() const { return rowsPerBucket_; }
  // Bucket i covers rows [i * rowsPerBucket(), (i + 1) * rowsPerBucket()); the last may cover
  // fewer. Empty without rows.
  const std::vector<TraceBucket>& buckets() const { return buckets_; }

  // Whether field is a number: a decimal (digits with an optional point, sign and exponent)
  // with nothing but blanks around it, and finite. Locale-free. "0.98", "-20", " 1e3 " are;
  // "", "n/a", "12:00:00", "inf", "0x1F" are not.
  static bool fieldNumber(std::string_view field, double* value);

 private:
  // The bucket that the next row goes into, merging pairwise first when every bucket is full.
  TraceBucket& nextRowsBucket() {
    ++rows_;
    if (!buckets_.empty() && rowsInLast_ < rowsPerBucket_) {
      ++rowsInLast_;
      return buckets_.back();
    }
    return startBucket();
  }
  // A new bucket for the next row (the rows were counted), after merging where all are full.
  TraceBucket& startBucket();

  const size_t mostBuckets_;
  std::vector<TraceBucket> buckets_;
  size_t rowsPerBucket_ = 1;
  size_t rowsInLast_ = 0;  // rows in the last bucket so far
  size_t rows_ = 0;
  size_t numbers_ = 0;
  double lowest_ = 0;
  double highest_ = 0;
};

}  // namespace quorvel
