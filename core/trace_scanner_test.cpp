#include "trace_scanner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <functional>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "fault_seams.h"
#include "failure_words.h"
#include "input_file.h"
#include "log_survey.h"
#include "../tests/test_support.h"
#include "../tests/trace_model.h"

namespace quorvel {
namespace {

using testing::sameTrace;
using testing::traced;
using testing::tracesByReader;
using testing::tracesByScanner;

// Whether traces of rows rows are those of one reading: expected, of expectedRows rows.
::testing::AssertionResult oneReadings(const LogTraces& traces, size_t rows,
                                       const LogTraces& expected, size_t expectedRows) {
  if (rows != expectedRows)
    return ::testing::AssertionFailure() << rows << " rows, not " << expectedRows;
  if (traces.channels.size() != expected.channels.size())
    return ::testing::AssertionFailure()
           << traces.channels.size() << " channels, not " << expected.channels.size();
  for (size_t c = 0; c < expected.channels.size(); ++c)
    if (!sameTrace(traces.channels[c], expected.channels[c]))
      return ::testing::AssertionFailure() << "channel " << c + 1 << " traced otherwise";
  return ::testing::AssertionSuccess();
}

// Many rows of one shape, numbered from first: for logs that pass the buckets many times over
// and blocks that cut rows everywhere.
std::string manyRows(size_t count, const char* end, size_t spikeAt = SIZE_MAX) {
  std::string rows;
  for (size_t i = 0; i < count; ++i) {
    const std::string value =
        i == spikeAt ? "987.5" : std::to_string(i % 97) + "." + std::to_string(i % 10);
    rows += "08:00:" + std::to_string(i % 60) + "," + value + ",-" + std::to_string(i % 13) +
            ",n/a," + std::to_string(i * 7 % 1000) + end;
  }
  return rows;
}

// Rows that end in a character cut short, now and then, after a comma or a digit.
std::string cutCharacters(size_t count) {
  std::string rows;
  for (size_t i = 0; i < count; ++i)
    rows += "t," + std::to_string(i) +
            (i % 3 == 0   ? ",4\xE2"
             : i % 3 == 1 ? ",5\xF0,6"
                          : ",\xC3\xA9") +
            "\r\n";
  return rows;
}

const char kHeader[] = "\"Time\",\"AFR\",\"RPM\",\"MAP\",\"EGT\"\n";
const char kNineChannels[] = "\"Time\",\"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\",\"H\",\"I\"\n";

// Rows of nine channels at the edges of a row read whole: each row with its time padded so
// that its line end falls on every place around the 64th byte, numbers with the most digits
// a whole row takes and one more, negative zeros, and fields past the channels.
std::string wholeRowEdges() {
  const std::vector<std::string> fields = {
      "1,2,3,4,5,6,7,8,9",
      "1234567,-1234567,.12345678,-.12345678,1234567.12345678,-0.5,5.,-7.,0",
      "12345678,1.123456789,-12345678,0,1,2,3,4,5",
      "-0,0,-0.0,-.0,0.0,-0.00,-0,0,-0",
      "0,-0,0,0,-0,0,0,0,-0",
      "1,2,3,4,5,6,7,8,9,x y,\xC3,1..2",
      "1.5,,-,.,-.,,1,,2",
      "1.2.3,1-2,--1,+1,1e3, 1,1 ,0x1,9",
  };
  std::string rows;
  for (size_t pad = 0; pad <= 66; pad += 1)
    for (const std::string& f : fields)
      rows += std::string(pad, '9') + "," + f + (pad % 2 ? "\r\n" : "\n");
  return rows;
}

// Logs of every shape the traces must read alike: line ends of every kind, lines cut inside a
// CR LF, empty lines, the last line (never a row), short and missing fields, bytes that are
// not ASCII, every form of number and not-quite-number, and logs past the buckets many times
// over.
std::vector<std::pair<const char*, std::string>> traceTestLogs() {
  const std::string header = kHeader;
  return {
      {"the usual rows", header + "t,1.5,2,3,4\nt,0.85,-20,7,8\nt,1.07,0,0,0\nlast,9,9,9,9\n"},
      {"CR LF", "ZT-2 data log\r\n" + header.substr(0, header.size() - 1) +
                    "\r\nt,1,2,3,4\r\nt,5,6,7,8\r\nt,9,9,9,9\r\n"},
      {"CR alone and NUL",
       header + "t,1,2,3,4\rt,5,6,7,8" + std::string(1, '\0') + "t,-1,-2,-3,-4\r\rt,0,0,0,0"},
      {"empty lines and a last line without its end", header + "\n\nt,1,2,3,4\n\n\nt,5"},
      {"a header only", header},
      {"a header as the last line", "x\n" + header.substr(0, header.size() - 1)},
      {"no header", "t,1,2,3,4\nt,5,6,7,8\n"},
      {"short and long rows", header + "t\nt,1\nt,1,2\n,3,4,5,6,7,8,9\nt,,,,\n,\nx\n"},
      {"not ASCII",
       header + "t,1\xC3,2\xC3\xA9,\xC3,4\nt,\xE2\x82\xAC,-\xFF,5\x80,6\nt,\xC3\n1,2,3,4\nx\n"},
      {"characters cut short by the line's end (dropped with the bytes they took)",
       header + "t,1,2\xF0,3\r\nt,5,967\xC8\r\nt,\xE2\x41\nt,7,\xC3\xA9\nt,1\xF4,9,9\n" +
           cutCharacters(400) + "x\n"},
      {"forms of numbers",
       header + "t,-0,0,-0.0,.5\nt,12.,-.5,1.,-7\nt, 7 ,1e3,\t-2.5e-3 ,+4\nt,1.2.3,--5,+-5,0x1F\n"
                "t,inf,nan,-,.\nt,12345678,1234567.8,-12345678,-.1234567\nt,123456789,1234567890.5,"
                "0.000000000000001,99999999999999.9\nt,1 2,1:2,-1e400,1e-400\nt,00000001,0.0000001,"
                "-00.10,7\nx\n"},
      {"more rows than buckets", header + manyRows(5000, "\n", 4999)},
      {"more rows than buckets, CR LF, a spike first", header + manyRows(3001, "\r\n", 0)},
      {"nine channels at the edges of a whole row", kNineChannels + wholeRowEdges() + "x\n"},
  };
}

// The scanner gives every log the same traces and row count as the reader's rows given to
// traceRow one by one, however the bytes are cut into pieces, with rows read whole where the
// processor can and field by field.
TEST(TraceScanner, GivesTheReadersTracesHoweverTheLogIsCut) {
  const auto logs = traceTestLogs();
  const std::vector<std::vector<size_t>> cuts = {{0},  {1},  {2},   {3},   {7},   {63, 1},
                                                 {64}, {65}, {100}, {131}, {4096}};
  for (const auto& [name, log] : logs) {
    for (size_t buckets : {4, 512}) {
      size_t expectedRows = 0;
      const LogTraces expected = tracesByReader(log, buckets, &expectedRows);
      for (const std::vector<size_t>& cut : cuts) {
        for (bool wholeRows : {true, false}) {
          SCOPED_TRACE(std::string(name) + ", buckets " + std::to_string(buckets) + ", pieces of " +
                       std::to_string(cut[0]) + (wholeRows ? ", whole rows" : ", field by field"));
          size_t rows = 0;
          const LogTraces scanned = tracesByScanner(log, buckets, cut, &rows, wholeRows);
          EXPECT_TRUE(oneReadings(scanned, rows, expected, expectedRows));
        }
      }
    }
  }
}

// The cases above must reach what they are there for: numbers in the traces, rows that hold
// none, and merged buckets.
TEST(TraceScanner, TheCasesReachNumbersOthersAndMerges) {
  size_t rows = 0;
  const LogTraces traces =
      tracesByScanner(std::string(kHeader) + manyRows(5000, "\n", 4999), 4, {100}, &rows);
  EXPECT_EQ(rows, 4999u);  // the last line is no row
  ASSERT_EQ(traces.channels.size(), 4u);
  EXPECT_EQ(traces.channels[0].rowsPerBucket(), 2048u);
  EXPECT_EQ(traces.channels[0].highest(), 96.9);
  EXPECT_EQ(traces.channels[1].lowest(), -12);
  EXPECT_EQ(traces.channels[2].numbers(), 0u);
  EXPECT_EQ(traces.channels[2].others(), 4999u);
}

// A row's fields reach their channels' traces as the field rule reads each field on its own:
// the scanner takes the same numbers, rows without them, and nothing past the header's
// fields.
TEST(TraceScanner, EachRowsFieldsAsTheFieldRuleReadsThem) {
  const std::vector<std::string> rows = {
      "12:00:00.000,1.5,-2,abc",
      "t,,7",
      "t",
      "t,1.,.5,-",
      "t,1..2,1e3,+4",
      "t, 7 ,1234567890123456,0.000000000000001",
      "t,1,2,3,4,5",
      "t,-0,--1,1-",
      "t,3,",
      ",9,8,7",
      "t,99999999999999.9,-.,.",
      "t,1,2,3\t",
  };
  constexpr int kChannels = 3;
  std::string log = "\"Time\",\"A\",\"B\",\"C\"\n";
  for (const std::string& row : rows) log += row + "\n";
  size_t rowCount = 0;
  const LogTraces traces = tracesByScanner(log + "the last line, no row", 4, {0}, &rowCount);
  EXPECT_EQ(rowCount, rows.size());
  ASSERT_EQ(traces.channels.size(), size_t{kChannels});
  std::vector<quorvel::testing::TraceValues> expected(kChannels);
  for (const std::string& row : rows) {
    // The model: the row cut at every comma, each channel's field read on its own.
    std::vector<std::string> fields;
    size_t at = 0;
    for (size_t comma; (comma = row.find(',', at)) != std::string::npos; at = comma + 1)
      fields.push_back(row.substr(at, comma - at));
    fields.push_back(row.substr(at));
    for (int n = 1; n <= kChannels; ++n) {
      double value = 0;
      if (static_cast<size_t>(n) < fields.size() && ChannelTrace::fieldNumber(fields[n], &value))
        expected[n - 1].push_back(value);
      else
        expected[n - 1].push_back(std::nullopt);
    }
  }
  for (int n = 0; n < kChannels; ++n) {
    SCOPED_TRACE(n + 1);
    EXPECT_EQ(traces.channels[n].rows(), rows.size());
    EXPECT_TRUE(quorvel::testing::sameEnvelope(traces.channels[n],
                                               quorvel::testing::DirectTrace(expected[n], 4)));
    const ChannelTrace exact = traced(expected[n], 64);
    EXPECT_EQ(traces.channels[n].numbers(), exact.numbers());
    EXPECT_EQ(traces.channels[n].lowest(), exact.lowest());
    EXPECT_EQ(traces.channels[n].highest(), exact.highest());
  }
}

// The window's reading of a log from its file (surveyLog with traces).
struct TracedReading {
  bool read = false;
  std::string err;
  LogSurvey survey;
  LogTraces traces{0};
};

TracedReading readTraces(const std::string& path, size_t buckets, size_t block,
                         const FaultSeams& seams, const std::atomic<bool>* stop = nullptr) {
  TracedReading reading;
  InputFile file;
  if (!openLog(path, &file, &reading.err)) return reading;
  LogData log;
  reading.traces = LogTraces(buckets);
  reading.read =
      surveyLog(file, log, block, seams, &reading.survey, &reading.err, stop, &reading.traces);
  return reading;
}

// The reading from the file gives every log the traces and row count of the reader's rows
// traced one by one, however its blocks cut the rows.
TEST(TracedReading, GivesTheReadersTracesFromTheFile) {
  quorvel::testing::TempDir dir;
  const std::string path = dir.file("log.csv");
  for (const auto& [name, log] : traceTestLogs()) {
    quorvel::testing::writeFile(path, log);
    for (size_t buckets : {4, 512}) {
      size_t expectedRows = 0;
      const LogTraces expected = tracesByReader(log, buckets, &expectedRows);
      for (size_t block : {7, 64, 1000}) {
        SCOPED_TRACE(std::string(name) + ", buckets " + std::to_string(buckets) + ", blocks of " +
                     std::to_string(block));
        const TracedReading reading = readTraces(path, buckets, block, FaultSeams());
        ASSERT_TRUE(reading.read) << reading.err;
        EXPECT_TRUE(oneReadings(reading.traces, reading.survey.rows, expected, expectedRows));
      }
    }
  }
}

// A read that fails, a stop, and a log cut short while it is read (where another program can:
// not on Windows, which holds the log unshared) end the reading with their reason; a cut-short
// log is told as changed.
TEST(TracedReading, FailuresEndTheReading) {
  quorvel::testing::TempDir dir;
  const std::string path = dir.file("log.csv");
  const std::string log = std::string(kHeader) + manyRows(3000, "\n");
  constexpr size_t kBlock = 4096;  // about 28 blocks
  constexpr size_t kBuckets = 2;
  quorvel::testing::writeFile(path, log);
  // The reads of a whole reading.
  int allReads = 0;
  FaultSeams counting;
  counting.read = [&] { return ++allReads > 0; };
  ASSERT_TRUE(readTraces(path, kBuckets, kBlock, counting).read);
  const int total = allReads;
  std::vector<int> failings;
  for (int failing = 1; failing <= total; failing += 3) failings.push_back(failing);
  failings.push_back(total);
  for (int failing : failings) {
    SCOPED_TRACE("read " + std::to_string(failing));
    quorvel::testing::writeFile(path, log);
    int reads = 0;
    FaultSeams seams;
    seams.read = [&] { return ++reads != failing; };
    const TracedReading failed = readTraces(path, kBuckets, kBlock, seams);
    if (reads < failing) continue;  // fewer reads than that: nothing failed
    EXPECT_FALSE(failed.read);
    EXPECT_EQ(failed.err, "input/output error");
  }
#ifndef _WIN32  // POSIX only: another program cannot write a log that Windows holds unshared
  std::vector<int> cuts;
  for (int cutAt = 2; cutAt <= total; cutAt += 5) cuts.push_back(cutAt);
  cuts.push_back(total);
  for (int cutAt : cuts) {
    SCOPED_TRACE("cut short before read " + std::to_string(cutAt));
    quorvel::testing::writeFile(path, log);
    int reads = 0;
    FaultSeams seams;
    seams.read = [&] {
      if (++reads == cutAt) std::filesystem::resize_file(path, log.size() / 3);
      return true;
    };
    const TracedReading cut = readTraces(path, kBuckets, kBlock, seams);
    if (reads < cutAt) continue;
    EXPECT_FALSE(cut.read);
    EXPECT_TRUE(cut.survey.changed) << cut.err;
    EXPECT_EQ(cut.err, kLogChanged);
  }
#endif
  quorvel::testing::writeFile(path, log);
  std::atomic<bool> stop{false};
  FaultSeams seams;
  int reads = 0;
  seams.read = [&] {
    if (++reads == 5) stop = true;
    return true;
  };
  const TracedReading stopped = readTraces(path, kBuckets, kBlock, seams, &stop);
  EXPECT_FALSE(stopped.read);
  EXPECT_EQ(stopped.err, kStopped);
}

}  // namespace
}  // namespace quorvel
