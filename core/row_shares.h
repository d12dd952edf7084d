// How the two threads of a traced reading share out a log's rows (traced_part.h). Each reads
// a range of the log's bytes, claiming them a block at a time; one that has finished its range
// takes the latter part of what the other has not claimed yet, by moving the other's limit
// back. On two cores of unequal speed (virtual machines' are, for seconds at a time) neither
// thread then waits long for the other. Thread-safe: one lock, held for a few instructions.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>

namespace quorvel {

class RowShares {
 public:
  // A limit past every byte: the range goes on to the file's end.
  static constexpr uint64_t kToTheEnd = std::numeric_limits<uint64_t>::max();

  // Reader r (0: the reading thread, 1: the other) begins a range at from, which it reads up
  // to and including the byte at limit: the first of the range after it, which tells that the
  // line before it is a row.
  void start(int r, uint64_t from, uint64_t limit) {
    assert(r == 0 || r == 1);
    std::lock_guard<std::mutex> hold(lock_);
    claimed_[r] = from;
    limit_[r] = limit;
  }

  // Reader r, at at, would read want bytes: how many it may (0: its range has been read).
  size_t claim(int r, uint64_t at, size_t want) {
    std::lock_guard<std::mutex> hold(lock_);
    assert(at <= claimed_[r]);  // each claim goes on from where the read before it ended
    if (limit_[r] != kToTheEnd) {
      if (at > limit_[r]) return 0;
      want = static_cast<size_t>(std::min<uint64_t>(want, limit_[r] + 1 - at));
    }
    claimed_[r] = at + want;
    return want;
  }

  // The limit of reader r's range now (kToTheEnd: none).
  uint64_t limit(int r) const {
    std::lock_guard<std::mutex> hold(lock_);
    return limit_[r];
  }

  // What the reader other than r has not claimed yet: [*from, *to), *to kToTheEnd where its
  // range goes on to the file's end.
  void unclaimed(int r, uint64_t* from, uint64_t* to) const {
    std::lock_guard<std::mutex> hold(lock_);
    *from = claimed_[1 - r];
    *to = limit_[1 - r];
  }

  // Reader r takes the other's range from at (the start of a line) on: true where the other
  // has not claimed that far and its range goes past at; r's range is then [at, the other's
  // limit) and the other's ends at at. False (nothing changed) otherwise.
  bool take(int r, uint64_t at) {
    std::lock_guard<std::mutex> hold(lock_);
    const int other = 1 - r;
    if (at < claimed_[other] || at >= limit_[other]) return false;
    claimed_[r] = at;
    limit_[r] = limit_[other];
    limit_[other] = at;
    return true;
  }

 private:
  mutable std::mutex lock_;
  uint64_t claimed_[2] = {0, 0};  // where each reader's claims end
  uint64_t limit_[2] = {kToTheEnd, kToTheEnd};
};

}  // namespace quorvel
