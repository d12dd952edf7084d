/*
 * Feeds conversionNotice a table of reports built in memory and compares the summary and body it
 * returns with exact text; nothing is converted here. The cases fix when the body names the single
 * export, when it gives only a total, and how failures replace the successes in the body. They
 * also fix that paths are compared after being resolved against the current folder.
 */
#include "conversion_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

TEST(ConversionNotice, WordsForEachOutcome) {
  struct Case {
    const char* outcome;
    // Filled by position: made, written, left, and in each written entry log, rows, exportPath.
    // Empty braces leave made false, the state before a Convert.
    ConvertReport report;
    std::string summary;
    std::string body;
  };
  // The folder comes from the export's path, not the log's. Three exports of 1, 2000 and 3 rows in
  // one folder give "2,004 rows in all". One written and two left give "1 of 3 logs converted". A
  // newline inside a reason becomes a visible \n, while the one between two failures stays real.
  const std::vector<Case> cases = {
      {"no Convert", {}, "", ""},
      {"one log",
       {true, {{"/home/ana/logs/run 7.csv", 3000, "/home/ana/logs/run 7.dif"}}, {}},
       "1 export written",
       "run 7.dif in /home/ana/logs: 3,000 rows"},
      {"a log of no rows",
       {true, {{"/l/run.csv", 0, "/l/run.dif"}}, {}},
       "1 export written",
       "run.dif in /l: 0 rows"},
      {"three in one folder",
       {true,
        {{"/l/a.csv", 1, "/l/a.dif"}, {"/l/b.csv", 2000, "/l/b.dif"}, {"/l/c.csv", 3, "/l/c.dif"}},
        {}},
       "3 exports written",
       "in /l: 2,004 rows in all"},
      {"two folders",
       {true, {{"/l/a.csv", 5, "/l/a.dif"}, {"/m/b.csv", 6, "/m/b.dif"}}, {}},
       "2 exports written",
       "in 2 folders: 11 rows in all"},
      {"an export in a folder the user chose",
       {true, {{"/media/card/run 7.csv", 3, "/home/ana/out/run 7.dif"}}, {}},
       "1 export written",
       "run 7.dif in /home/ana/out: 3 rows"},
      {"a log in the current folder",
       {true, {{"run.csv", 1, "run.dif"}}, {}},
       "1 export written",
       "run.dif in /home/ana: 1 row"},
      {"a log in a folder below it",
       {true, {{"logs/run.csv", 1, "logs/run.dif"}}, {}},
       "1 export written",
       "run.dif in /home/ana/logs: 1 row"},
      {"named from the current folder and in full: one folder",
       {true,
        {{"./logs/a.csv", 1, "./logs/a.dif"}, {"/home/ana/logs/b.csv", 1, "/home/ana/logs/b.dif"}},
        {}},
       "2 exports written",
       "in /home/ana/logs: 2 rows in all"},
      {"a batch of three, one failed",
       {true,
        {{"/l/run 1.csv", 1, "/l/run 1.dif"}, {"/l/run 3.csv", 1, "/l/run 3.dif"}},
        {{"/l/run 2.csv", "could not be read: permission denied"}}},
       "2 of 3 logs converted",
       "run 2.csv: could not be read: permission denied"},
      {"one log that failed",
       {true, {}, {{"/l/run.csv", "cannot create the export /l/run.dif: the file is read-only"}}},
       "run.csv not converted",
       "run.csv: cannot create the export /l/run.dif: the file is read-only"},
      {"a close stopped it",
       {true, {{"/l/a.csv", 1, "/l/a.dif"}}, {{"/l/b.csv", "stopped"}, {"/l/c.csv", "stopped"}}},
       "1 of 3 logs converted",
       "b.csv: stopped\nc.csv: stopped"},
      {"names are text",
       {true, {}, {{"/l/x\x1b[31m.csv", "odd\nreason"}}},
       "x\\x1B[31m.csv not converted",
       "x\\x1B[31m.csv: odd\\nreason"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    const ConversionNotice notice = conversionNotice(c.report, "/home/ana");
    // EXPECT, not ASSERT: a wrong summary still lets the body and the later cases be checked.
    EXPECT_EQ(notice.summary, c.summary);
    EXPECT_EQ(notice.body, c.body);
  }
}

}  // namespace
}  // namespace quorvel
