/*
 * Compares ChannelTrace, which merges its buckets as rows arrive, with DirectTrace built from the
 * complete list of the same values, over shapes chosen to hit the edges of merging. Separate tests
 * check that the bucket storage stays where it was reserved, and which texts count as numbers.
 * Rows are given as optional doubles, where an empty one stands for a row without a number.
 */
#include "channel_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../tests/trace_model.h"

namespace quorvel {
namespace {

using quorvel::testing::DirectTrace;
using Values = quorvel::testing::TraceValues;

using quorvel::testing::traced;

// Builds a log of the given number of rows by asking the function for the value at each index;
// nullopt makes a row that counts but holds no number.
Values shaped(size_t rows, const std::function<std::optional<double>(size_t)>& at) {
  Values values;
  for (size_t i = 0; i < rows; ++i) values.push_back(at(i));
  return values;
}

// Even, so the constructor does not round it, and small enough that 100 rows already force merges:
// from one row wide the buckets double to 16, since 8 * 8 = 64 rows are too few and 8 * 16 = 128
// suffice.
constexpr size_t kBuckets = 8;

struct Shape {
  const char* shape;
  Values values;
};

// The row counts sit around the merge points for buckets that start one row wide. Eight rows fill
// the buckets without a merge; the ninth merges them into four of two rows and starts a fifth. The
// spikes and the odd last row check that an extreme value at either end of the log survives
// merging.
std::vector<Shape> shapes() {
  return {
      {"no rows", {}},
      {"one row", {4.5}},
      {"flat", shaped(100, [](size_t) { return 1.5; })},
      {"step", shaped(100, [](size_t i) { return i < 37 ? 0.0 : 10.0; })},
      {"spike at the first row", shaped(100, [](size_t i) { return i == 0 ? 99.0 : 1.0; })},
      {"spike at the last row", shaped(100, [](size_t i) { return i == 99 ? -99.0 : 1.0; })},
      {"no numbers", shaped(20, [](size_t) { return std::nullopt; })},
      {"numbers among others",
       shaped(50, [](size_t i) { return i % 3 ? std::optional<double>(i * 0.5) : std::nullopt; })},
      {"as many rows as buckets", shaped(kBuckets, [](size_t i) { return double(i); })},
      {"one row more than the buckets", shaped(kBuckets + 1, [](size_t i) { return double(i); })},
      {"a thousand times the buckets",
       shaped(kBuckets * 1000, [](size_t i) { return std::sin(i * 0.01) * (i % 997 ? 1 : 3); })},
      {"a thousand times and one",
       shaped(kBuckets * 1000 + 1, [](size_t i) { return i == kBuckets * 1000 ? 7.0 : 0.0; })},
      {"zeros of both signs", shaped(40, [](size_t i) { return i % 3 ? 0.0 : -0.0; })},
  };
}

// Every shape, with buckets one row wide at first and wider (as a trace of a long part of a
// log starts).
TEST(ChannelTrace, TheEnvelopeIsTheDirectOneForEveryShape) {
  for (const Shape& c : shapes()) {
    // Start widths must be powers of two, as the constructor asserts. At 64 the eight buckets hold
    // 512 rows, so a shape of 100 rows ends with two buckets and no merge, while the shapes of
    // 8000 rows still have to merge.
    for (size_t startWidth : {1, 4, 64}) {
      SCOPED_TRACE(std::string(c.shape) + ", buckets " + std::to_string(startWidth) +
                   " rows wide at first");
      const ChannelTrace trace = traced(c.values, kBuckets, startWidth);
      const DirectTrace direct(c.values, kBuckets, startWidth);
      EXPECT_EQ(trace.rows(), c.values.size());
      EXPECT_EQ(trace.rowsPerBucket(), direct.width);
      // ASSERT rather than EXPECT, because the loop below indexes both lists by the same i.
      ASSERT_EQ(trace.buckets().size(), direct.buckets.size());
      for (size_t i = 0; i < direct.buckets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(trace.buckets()[i].numbers, direct.buckets[i].numbers);
        EXPECT_EQ(trace.buckets()[i].low, direct.buckets[i].low);
        EXPECT_EQ(trace.buckets()[i].high, direct.buckets[i].high);
      }
      const size_t numbers = std::count_if(c.values.begin(), c.values.end(),
                                           [](const auto& v) { return v.has_value(); });
      EXPECT_EQ(trace.numbers(), numbers);
      EXPECT_EQ(trace.others(), c.values.size() - numbers);
      double lowest = 0, highest = 0;
      bool any = false;
      for (const auto& v : c.values) {
        if (!v) continue;
        // The first number replaces the initial 0. Otherwise a flat log of 1.5 would appear to
        // have a lowest value of 0.
        lowest = any ? std::min(lowest, *v) : *v;
        highest = any ? std::max(highest, *v) : *v;
        any = true;
      }
      EXPECT_EQ(trace.lowest(), lowest);
      EXPECT_EQ(trace.highest(), highest);
      // A log without numbers has lowest and highest both 0 yet is not constant, hence the check
      // of any. The shape with zeros of both signs is constant, since -0.0 == 0.0.
      EXPECT_EQ(trace.constant(), any && lowest == highest);
    }
  }
}

// The buckets' memory is taken once: however long the log, no more buckets than asked for,
// and an odd number or less than two is made even and at least two.
TEST(ChannelTrace, MemoryIsBoundedByTheBuckets) {
  for (size_t asked : {size_t{0}, size_t{1}, size_t{7}, size_t{256}}) {
    SCOPED_TRACE(asked);
    // The same rounding as in the constructor: clearing the lowest bit turns 7 into 6, and 0 and 1
    // both end at 2.
    const size_t most = std::max<size_t>(asked & ~size_t{1}, 2);
    ChannelTrace trace(asked);
    // Taken before the first row is added, so a reallocation while adding would show as a
    // different address.
    const auto* storage = trace.buckets().data();
    for (size_t i = 0; i < 300000; ++i) trace.addNumber(double(i % 100));
    EXPECT_LE(trace.buckets().size(), most);
    // A merge leaves half the buckets and the row that caused it starts one more, so once the rows
    // have outgrown the buckets, more than half are in use.
    EXPECT_GT(trace.buckets().size(), most / 2);
    EXPECT_EQ(trace.buckets().capacity(), most);
    if (storage) {
      EXPECT_EQ(trace.buckets().data(), storage);
    }
  }
}

TEST(ChannelTrace, WhatCountsAsANumber) {
  struct Case {
    const char* field;
    std::optional<double> value;
  };
  // The cases cover both ways a field is read. Plain decimals of up to 15 digits, such as
  // "123456.789012345", are computed directly; exponents, blanks, a plus sign or more digits go on
  // to from_chars, as with "0.000000000000001", which has 16 digits. "1e999" is refused because it
  // is out of a double's range, and "1.5V" because text is left after the number.
  for (const Case& c : std::vector<Case>{{"0.98", 0.98},
                                         {"-20", -20},
                                         {" 1e3 ", 1000},
                                         {"+4.5", 4.5},
                                         {"-.5", -0.5},
                                         {".25", 0.25},
                                         {"3500", 3500},
                                         // Rounded as the compiler rounds the same text:
                                         {"0.3", 0.3},
                                         {"-0.1", -0.1},
                                         {"123456.789012345", 123456.789012345},
                                         {"9.99999999999999", 9.99999999999999},
                                         {"0.000000000000001", 0.000000000000001},
                                         {"1234567890123456789", 1234567890123456789.0},
                                         {"2.5e-3", 2.5e-3},
                                         {"", std::nullopt},
                                         {" ", std::nullopt},
                                         {"-", std::nullopt},
                                         {"+-20", std::nullopt},
                                         {"--20", std::nullopt},
                                         {".", std::nullopt},
                                         {"n/a", std::nullopt},
                                         {"12:00:00", std::nullopt},
                                         {"1.5V", std::nullopt},
                                         {"inf", std::nullopt},
                                         {"-nan", std::nullopt},
                                         {"0x1F", std::nullopt},
                                         {"1e999", std::nullopt},
                                         {"\"5\"", std::nullopt}}) {
    SCOPED_TRACE(c.field);
    // No case expects -1, so a call that returned true without storing a value would fail the
    // comparison.
    double value = -1;
    EXPECT_EQ(ChannelTrace::fieldNumber(c.field, &value), c.value.has_value());
    if (c.value) {
      EXPECT_EQ(value, *c.value);
    }
    // Adding the same text to a trace must agree with fieldNumber, and the row counts whether or
    // not it held a number.
    ChannelTrace trace(4);
    trace.add(c.field);
    EXPECT_EQ(trace.numbers(), c.value ? 1u : 0u);
    EXPECT_EQ(trace.rows(), 1u);
  }
}

}  // namespace
}  // namespace quorvel
