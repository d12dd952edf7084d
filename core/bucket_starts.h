// Where each bucket of a trace begins in the bytes it was traced from: kept for the part of a
// log that a second thread traces before anyone knows how many rows come before it
// (traced_part.h). Its buckets then lie apart from those of the whole log's trace; one that
// falls across two of those is read again from its start and its rows traced one by one.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel {

class BucketStarts {
 public:
  // Room for the starts of a trace of at most mostBuckets buckets (and of the one after its
  // last), taken here, once. The first bucket begins at offset 0.
  explicit BucketStarts(size_t mostBuckets) {
    offsets_.reserve(mostBuckets + 1);
    offsets_.push_back(0);
  }

  // Row row begins at offset (from the first row's start), and a bucket with it: row is a
  // multiple of rowsPerBucket, the trace's width now, and every bucket before it was noted
  // (at its width then). Allocates nothing.
  void note([[maybe_unused]] uint64_t row, size_t rowsPerBucket, uint64_t offset) {
    assert(rowsPerBucket >= width_ && rowsPerBucket % width_ == 0 && row % rowsPerBucket == 0);
    if (rowsPerBucket > width_) {
      // The trace's buckets were merged: only the starts of the wider ones stay.
      const size_t step = rowsPerBucket / width_;
      size_t kept = 0;
      for (size_t i = 0; i < offsets_.size(); i += step) offsets_[kept++] = offsets_[i];
      offsets_.resize(kept);
      width_ = rowsPerBucket;
    }
    assert(row / width_ == offsets_.size() && offsets_.size() < offsets_.capacity());
    offsets_.push_back(offset);
  }

  // Where bucket i of the trace begins, now that it is rowsPerBucket wide (as wide as when a
  // start was last noted, or wider); i is one of its buckets, or the one after its last where
  // that one's start was noted (known()).
  uint64_t start(size_t i, size_t rowsPerBucket) const {
    assert(rowsPerBucket % width_ == 0 && known(i, rowsPerBucket));
    return offsets_[i * (rowsPerBucket / width_)];
  }
  bool known(size_t i, size_t rowsPerBucket) const {
    return i * (rowsPerBucket / width_) < offsets_.size();
  }

 private:
  std::vector<uint64_t> offsets_;  // offsets_[i]: where row i * width_ begins
  size_t width_ = 1;
};

}  // namespace quorvel
