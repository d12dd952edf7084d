/*
 * Checks the parsing and formatting of numbers, mostly through tables of inputs with their
 * expected results. The loops use EXPECT_EQ, so one wrong entry doesn't keep the later ones from
 * being checked.
 */
#include "numbers.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorvel {
namespace {

// The sign comes before the base prefix, so "-$10" is -16, and "%102" stops at the 2, which is no
// binary digit. 18446744073709551617 is 2^64 + 1 and wraps to 1.
TEST(ParseInteger, DecimalHexBinaryAndWrapping) {
  const std::pair<const char*, int64_t> cases[] = {
      {"10000", 10000},
      {"-700", -700},
      {"1.5", 1},
      {"9.99", 9},
      {"", 0},
      {"Volt", 0},
      {"$1F", 31},
      {"$ff", 255},
      {"%101", 5},
      {"%102", 2},
      {" 12abc", 12},
      {"\t+7", 7},
      {"-$10", -16},
      {"+-5", 0},
      {"--5", 0},
      {"$", 0},
      {"- 5", 0},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"9223372036854775808", std::numeric_limits<int64_t>::min()},  // wraps modulo 2^64
      {"18446744073709551617", 1},
      {"$FFFFFFFFFFFFFFFF", -1},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parseInteger(text), value) << text;
}

// "123:45:00" fails because two digits are taken for the hours and a 3 stands where the colon must
// be.
TEST(ParseTimeOfDay, StrictHoursMinutesSeconds) {
  const std::pair<const char*, int32_t> cases[] = {
      {"12:34:56", 45296}, {"9:05:07", 32707}, {"00:00:00", 0},  {"23:59:59", 86399},
      {"1:2:3", 3723},     {"24:00:00", -1},   {"12:34", -1},    {"12:34:56.", -1},
      {"123:45:00", -1},   {"12:60:00", -1},   {"12:00:60", -1}, {"", -1},
      {"a:b:c", -1},       {" 1:02:03", -1},   {"1:02:03,", -1},
  };
  for (const auto& [text, seconds] : cases) EXPECT_EQ(parseTimeOfDay(text), seconds) << text;
}

// The fourth decimal of "12:34:56.1239" is dropped, not rounded. Both ways through the parser are
// covered: "1:234:56.789" also has twelve characters, but its colons stand elsewhere, so it takes
// the general way and fails there.
TEST(ParseTimeValueMs, FractionIsPaddedToMilliseconds) {
  const std::pair<const char*, int32_t> cases[] = {
      {"12:34:56.789", 45296789},
      {"12:34:56.7", 45296700},
      {"12:34:56.25", 45296250},
      {"12:34:56.1239", 45296123},
      {"12:34:56", 45296000},
      {"0:00:00.001", 1},
      {"12:34:56.", -1},
      {"12:34:56.7a", -1},
      {"12:34:56.-1", -1},
      {"A:B", -1},
      {"12:34", -1},
      {"25:00:00.000", -1},
      // The twelve-character form, read in one go, and its near misses.
      {"23:59:59.999", 86399999},
      {"00:00:00.000", 0},
      {"24:00:00.000", -1},
      {"12:60:00.000", -1},
      {"12:00:60.000", -1},
      {"1a:34:56.789", -1},
      {"12:34:56.78x", -1},
      {"12:34:56,789", -1},
      {"12-34:56.789", -1},
      {"1:234:56.789", -1},
      {"12:3:456.789", -1},
  };
  for (const auto& [text, ms] : cases) EXPECT_EQ(parseTimeValueMs(text), ms) << text;
}

// -250 shows that the sign survives a whole part of 0, and 5 and 60005 that the decimals keep
// their leading zeros.
TEST(NumberText, IntegersAndThreeDecimalSeconds) {
  const std::pair<int64_t, const char*> seconds[] = {
      {0, "0.000"}, {1234, "1.234"},           {-250, "-0.250"},  {3600000, "3600.000"},
      {5, "0.005"}, {-86399750, "-86399.750"}, {60005, "60.005"},
  };
  for (const auto& [ms, text] : seconds) {
    std::string out;
    appendSecondsFromMs(out, ms);
    EXPECT_EQ(out, text) << ms;
  }
  const std::pair<int64_t, const char*> integers[] = {
      {0, "0"},
      {-1, "-1"},
      {16711680, "16711680"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& [value, text] : integers) {
    std::string out;
    appendInteger(out, value);
    EXPECT_EQ(out, text);
  }
}

// Counts in words: a comma between each three digits, whatever the locale.
TEST(Numbers, CountsInWords) {
  // 999 and 1000 lie on either side of the first comma; below, only a count of exactly 1 takes the
  // singular, so 0 reads "0 rows".
  EXPECT_EQ(groupedCount(0), "0");
  EXPECT_EQ(groupedCount(999), "999");
  EXPECT_EQ(groupedCount(1000), "1,000");
  EXPECT_EQ(groupedCount(12345678), "12,345,678");
  EXPECT_EQ(rowsInWords(0), "0 rows");
  EXPECT_EQ(rowsInWords(1), "1 row");
  EXPECT_EQ(rowsInWords(3000), "3,000 rows");
}

}  // namespace
}  // namespace quorvel
