/*
 * Checks that rows read whole give exact numbers and that the reader stops where it must. One test
 * feeds a table of single rows under three line ends; the other two feed several rows at once and
 * look at stopping and at the joined range. Every text gets 64 filler bytes behind its end,
 * because the reader needs that many readable bytes there. Numbers gather in a ShortRowKeys across
 * calls, so how long such an object lives decides what a count or range covers. On a processor
 * that cannot read rows whole, each test skips.
 */
#include "short_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// One row of the usual form or not, and for each channel the number it holds, in
// hundred-millionths (exact).
struct ShortRowCase {
  const char* name;
  // Without its line end, which the test appends.
  std::string row;
  size_t channels;
  // False expects a return of 0, next still at the row's beginning and no number taken.
  bool read;
  // May be shorter than the nine channels checked; those past its end are expected to hold no
  // number.
  std::vector<std::optional<int64_t>> keys;  // channel 1 first; none: no number
};

// So 1.5 is 150000000 and -.5 is -50000000, both exact integers.
constexpr int64_t kOne = 100000000;  // 1

// Several refused rows sit one step past an accepted one: "t," and 61 commas make 63 bytes, one
// comma more makes 64.
std::vector<ShortRowCase> shortRowCases() {
  using K = std::optional<int64_t>;
  // Differs from K(0): a field "0" counts as a number, an empty one does not.
  const K none;
  return {
      {"the usual", "08:00:00.000,1.5,-2,0.25", 3, true, {K(150000000), K(-2 * kOne), K(25000000)}},
      {"the most digits",
       "t,1234567.12345678,-.5,7",
       3,
       true,
       {K(123456712345678), K(-50000000), K(7 * kOne)}},
      {"a point at either end", "t,5.,.5,-.5", 3, true, {K(5 * kOne), K(50000000), K(-50000000)}},
      {"zeros", "t,0,00.000,0.", 3, true, {K(0), K(0), K(0)}},
      {"no digits", "t,,-,.", 3, true, {none, none, none}},
      {"fewer fields than channels", "t,1,2", 3, true, {K(kOne), K(2 * kOne), none}},
      {"no field but the time", "just the time", 3, true, {none, none, none}},
      {"anything past the channels",
       "t,1,2,3,x y,\xC3,1..2",
       3,
       true,
       {K(kOne), K(2 * kOne), K(3 * kOne)}},
      {"a time that is not ASCII",
       "\xC3\xA9\xC3\xA9,1,2,3",
       3,
       true,
       {K(kOne), K(2 * kOne), K(3 * kOne)}},
      {"nine channels",
       "t,1,2,3,4,5,6,7,8,-9.5",
       9,
       true,
       {K(kOne), K(2 * kOne), K(3 * kOne), K(4 * kOne), K(5 * kOne), K(6 * kOne), K(7 * kOne),
        K(8 * kOne), K(-950000000)}},
      {"nine channels, one with more digits",
       "t,1,2,3,4,5,6,7,8,12345.5",
       9,
       true,
       {K(kOne), K(2 * kOne), K(3 * kOne), K(4 * kOne), K(5 * kOne), K(6 * kOne), K(7 * kOne),
        K(8 * kOne), K(1234550000000)}},
      {"63 bytes", "t," + std::string(61, ','), 3, true, {none, none, none}},
      {"64 bytes", "t," + std::string(62, ','), 3, false, {}},
      {"eight digits before the point", "t,12345678,1,1", 3, false, {}},
      {"nine after it", "t,1.123456789,1,1", 3, false, {}},
      {"a negative zero", "t,1,-0,1", 3, false, {}},
      {"a negative zero with a point", "t,1,1,-0.000", 3, false, {}},
      {"two points", "t,1.2.3,1,1", 3, false, {}},
      {"a minus inside", "t,1-2,1,1", 3, false, {}},
      {"a plus", "t,+1,1,1", 3, false, {}},
      {"a blank", "t, 1,1,1", 3, false, {}},
      {"an exponent", "t,1,1e3,1", 3, false, {}},
      {"a byte not ASCII in a channel's field", "t,1,2\xC3\xA9,1", 3, false, {}},
      {"a character the line end cuts short", "t\xF0,1", 1, false, {}},
  };
}

// Each row alone, with a line end and then room to read 64 bytes.
TEST(ShortRows, ReadsTheUsualRowsAndLeavesOthers) {
  if (!shortRowsRead()) GTEST_SKIP() << "this processor reads no row whole";
  for (const ShortRowCase& c : shortRowCases()) {
    SCOPED_TRACE(c.name);
    // The filler starts with 'x', so the lone CR is not taken for half of a CR LF.
    for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
      const std::string text = c.row + lineEnd + std::string(64, 'x');
      const char* begin = text.data();
      const char* end = begin + c.row.size() + std::string(lineEnd).size();
      // Fresh for each line end, so a channel's count can only be 0 or 1.
      ShortRowKeys keys;
      const char* next = nullptr;
      const size_t read = traceShortRows(begin, end, c.channels, keys, 10, &next);
      ASSERT_EQ(read, c.read ? 1u : 0u);
      EXPECT_EQ(next, c.read ? end : begin);
      // Nine is the widest row in the table; narrower rows thus also show that channels beyond
      // those asked for stay empty.
      for (size_t n = 0; n < 9; ++n) {
        // A refused row has no keys, so "t,1,-0,1" must not leave even its good first number
        // behind.
        const bool number = n < c.keys.size() && c.keys[n].has_value();
        EXPECT_EQ(keys.numbers[n], number ? 1u : 0u) << "channel " << n + 1;
        double low = 0;
        double high = 0;
        EXPECT_EQ(shortRowRange(keys, n, &low, &high), number) << "channel " << n + 1;
        if (number) {
          // The table's keys are all below 2^53 and convert exactly, so only the division rounds
          // and exact comparison is sound.
          const double value = static_cast<double>(c.keys[n].value_or(0)) / 1e8;
          EXPECT_EQ(low, value) << "channel " << n + 1;
          EXPECT_EQ(high, value) << "channel " << n + 1;
        }
      }
    }
  }
}

// Rows one after another: read until the most asked for, or up to one of another form, which
// is left where it begins (its CR LF whole); the keys hold the least and greatest.
TEST(ShortRows, StopsAtTheMostAndAtARowOfAnotherForm) {
  if (!shortRowsRead()) GTEST_SKIP() << "this processor reads no row whole";
  const std::string rows = "t,1\r\nt,-3\r\n\nt,2.5\r\nt,1e3\r\nt,4\n";
  const std::string text = rows + std::string(64, 'x');
  const char* begin = text.data();
  const char* end = begin + rows.size();
  // Kept across all three calls: the final range joins 1 and -3 from the first with 2.5 from the
  // second.
  ShortRowKeys keys;
  const char* next = nullptr;
  EXPECT_EQ(traceShortRows(begin, end, 1, keys, 2, &next), 2u);
  // Offset 11, the lone LF after the second row's CR LF: an empty line is a row of its own.
  EXPECT_EQ(next - begin, static_cast<ptrdiff_t>(rows.find("\nt,2.5")));
  EXPECT_EQ(traceShortRows(next, end, 1, keys, 10, &next), 2u);  // the empty line, "t,2.5"
  EXPECT_EQ(next - begin, static_cast<ptrdiff_t>(rows.find("t,1e3")));
  // Four rows were read but the empty one holds no number.
  EXPECT_EQ(keys.numbers[0], 3u);
  double low = 0;
  double high = 0;
  ASSERT_TRUE(shortRowRange(keys, 0, &low, &high));
  EXPECT_EQ(low, -3.0);
  EXPECT_EQ(high, 2.5);
  // The refused row blocks the way, so "t,4" behind it is never reached and next stays put.
  EXPECT_EQ(traceShortRows(next, end, 1, keys, 10, &next), 0u);
  EXPECT_EQ(next - begin, static_cast<ptrdiff_t>(rows.find("t,1e3")));
}

// Numbers of both sizes of key in one channel (four digits or fewer on either side of the
// point, and more): the least and greatest of them all, whichever size each has.
TEST(ShortRows, NumbersOfBothSizesMeetInOneRange) {
  if (!shortRowsRead()) GTEST_SKIP() << "this processor reads no row whole";
  struct Case {
    const char* rows;
    double low;
    double high;
  };
  // The extremes come from either size of key: 12345.5 has five digits before the point and needs
  // a long key, while -0.25 has a short one. 9999.9999 and 10000 lie on the two sides of that
  // border, as do 0.0001 and 0.00001.
  for (const Case& c :
       std::vector<Case>{{"t,1.5\nt,12345.5\nt,-0.25\n", -0.25, 12345.5},
                         {"t,123456.5\nt,2\n", 2, 123456.5},
                         {"t,-99999.5\nt,-1\nt,-1.00001\n", -99999.5, -1},
                         {"t,9999.9999\nt,10000\nt,-9999.9999\n", -9999.9999, 10000},
                         {"t,0.00001\nt,0.0001\n", 0.00001, 0.0001}}) {
    SCOPED_TRACE(c.rows);
    const std::string text = c.rows + std::string(64, 'x');
    const char* end = text.data() + std::string(c.rows).size();
    ShortRowKeys keys;
    const char* next = nullptr;
    // One LF ends each row, so the count of LFs is the count of rows; a row left unread would make
    // the range below meaningless.
    ASSERT_EQ(traceShortRows(text.data(), end, 1, keys, 10, &next),
              static_cast<size_t>(std::count(c.rows, c.rows + std::string(c.rows).size(), '\n')));
    double low = 0;
    double high = 0;
    ASSERT_TRUE(shortRowRange(keys, 0, &low, &high));
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
  }
}

}  // namespace
}  // namespace quorvel
