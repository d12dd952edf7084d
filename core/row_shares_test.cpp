#include "row_shares.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_file.h"
#include "log_survey.h"
#include "traced_part.h"
#include "../tests/test_support.h"

namespace quorvel {
namespace {

// A range reads up to and including its limit's byte; what the other reader has claimed
// cannot be taken, nor anything at or past its limit; a taken range ends where the taker's
// began and the taker reads on to the other's old limit.
TEST(RowShares, ClaimsStopAtTheLimitAndTakingMovesIt) {
  RowShares shares;
  shares.start(0, 0, 100);
  shares.start(1, 100, RowShares::kToTheEnd);
  EXPECT_EQ(shares.claim(0, 0, 64), 64u);
  EXPECT_EQ(shares.claim(0, 64, 64), 37u);  // 64..100: the limit's byte too
  EXPECT_EQ(shares.claim(0, 101, 64), 0u);
  EXPECT_EQ(shares.claim(1, 100, 50), 50u);

  uint64_t from = 0;
  uint64_t to = 0;
  shares.unclaimed(0, &from, &to);  // reader 1's
  EXPECT_EQ(from, 150u);
  EXPECT_EQ(to, RowShares::kToTheEnd);
  EXPECT_FALSE(shares.take(0, 149));  // already claimed
  ASSERT_TRUE(shares.take(0, 300));
  EXPECT_EQ(shares.limit(1), 300u);
  EXPECT_EQ(shares.limit(0), RowShares::kToTheEnd);
  EXPECT_EQ(shares.claim(1, 150, 1000), 151u);  // up to and including byte 300
  EXPECT_EQ(shares.claim(0, 300, 1000), 1000u);

  // Reader 1, done, takes from reader 0's new range; neither at its limit nor past it.
  shares.start(0, 300, 900);
  EXPECT_FALSE(shares.take(1, 900));
  EXPECT_FALSE(shares.take(1, 950));
  ASSERT_TRUE(shares.take(1, 600));
  EXPECT_EQ(shares.limit(0), 600u);
  EXPECT_EQ(shares.limit(1), 900u);
}

// takeRows takes from a line's start past the middle of what the other has not claimed, and
// only where that is at least the least asked for.
TEST(RowShares, RowsAreTakenFromALineStartPastTheMiddle) {
  quorvel::testing::TempDir dir;
  const std::string path = dir.file("log.csv");
  std::string log;
  for (int i = 0; i < 200; ++i) log += "08:00:00.000,1," + std::to_string(i) + "\r\n";
  quorvel::testing::writeFile(path, log);
  InputFile file;
  std::string err;
  ASSERT_TRUE(openLog(path, &file, &err)) << err;
  const FaultSeams seams;
  struct Case {
    uint64_t claimed;  // by reader 1, whose range goes on to the file's end
    uint64_t least;
    bool taken;
  };
  for (const Case& c : std::vector<Case>{{0, 1, true},
                                         {1000, 1, true},
                                         {1000, log.size() - 1000, true},
                                         {1000, log.size() - 999, false},
                                         {log.size() - 5, 1, false}}) {
    SCOPED_TRACE("claimed " + std::to_string(c.claimed) + ", least " + std::to_string(c.least));
    RowShares shares;
    shares.start(0, 0, 0);
    shares.start(1, 0, RowShares::kToTheEnd);
    if (c.claimed > 0) {
      ASSERT_EQ(shares.claim(1, 0, c.claimed), c.claimed);
    }
    uint64_t from = 0;
    ASSERT_EQ(takeRows(file, shares, 0, log.size(), c.least, seams, &from), c.taken);
    if (!c.taken) continue;
    const uint64_t middle = c.claimed + (log.size() - c.claimed) / 2;
    EXPECT_GE(from, middle);
    EXPECT_EQ(log[from - 1], '\n');  // after the LF of a CR LF
    EXPECT_EQ(log.rfind('\n', from - 2), log.rfind('\n', middle > 0 ? middle - 1 : 0))
        << "the first line start past the middle";
    EXPECT_EQ(shares.limit(1), from);
    EXPECT_EQ(shares.limit(0), RowShares::kToTheEnd);
  }
  // Where the line start cannot be read, nothing is taken: the other reads on.
  RowShares shares;
  shares.start(0, 0, 0);
  shares.start(1, 0, RowShares::kToTheEnd);
  FaultSeams failing;
  failing.read = [] { return false; };
  uint64_t from = 0;
  EXPECT_FALSE(takeRows(file, shares, 0, log.size(), 1, failing, &from));
  EXPECT_EQ(shares.limit(1), RowShares::kToTheEnd);
}

}  // namespace
}  // namespace quorvel
