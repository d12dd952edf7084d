#include "trace_scanner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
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

// Where a split reading would cut log (testing::splitCut) near each of about places places
// spread over it, without repeats: where any cut falls.
std::vector<size_t> cutsAcross(const std::string& log, size_t places) {
  std::vector<size_t> cuts;
  for (size_t near = 0; near < log.size(); near += std::max<size_t>(1, log.size() / places)) {
    const size_t cut = testing::splitCut(log, near);
    if (cut > 0 && (cuts.empty() || cut != cuts.back())) cuts.push_back(cut);
  }
  return cuts;
}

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

// The window's reading of a log from its file (surveyLog with traces), its rows cut in two
// for a second thread wherever the log is large enough (here: any log of more than one block).
struct TracedReading {
  bool read = false;
  std::string err;
  LogSurvey survey;
  LogTraces traces{0};
};

TracedReading readTraces(const std::string& path, size_t buckets, size_t block,
                         const FaultSeams& seams, const std::atomic<bool>* stop = nullptr,
                         uint64_t shareFrom = LogTraces(0).shareFrom) {
  TracedReading reading;
  InputFile file;
  if (!openLog(path, &file, &reading.err)) return reading;
  LogData log;
  reading.traces = LogTraces(buckets);
  reading.traces.splitFrom = 1;
  reading.traces.shareFrom = shareFrom;
  reading.read =
      surveyLog(file, log, block, seams, &reading.survey, &reading.err, stop, &reading.traces);
  return reading;
}

// Two threads give every log the traces and row count of one, wherever the cut falls (the
// block size moves it); and where no second thread can be started, one reads it all.
TEST(TracedReading, TwoThreadsGiveOneThreadsTraces) {
  quorvel::testing::TempDir dir;
  const std::string path = dir.file("log.csv");
  for (const auto& [name, log] : traceTestLogs()) {
    quorvel::testing::writeFile(path, log);
    for (size_t buckets : {4, 512}) {
      size_t expectedRows = 0;
      const LogTraces expected = tracesByReader(log, buckets, &expectedRows);
      for (size_t block : {7, 64, 1000}) {
        for (bool threads : {true, false}) {
          SCOPED_TRACE(std::string(name) + ", buckets " + std::to_string(buckets) + ", blocks of " +
                       std::to_string(block) + (threads ? "" : ", no thread"));
          int threadsAsked = 0;
          FaultSeams seams;
          seams.threadStart = [&] {
            ++threadsAsked;
            return threads;
          };
          const TracedReading reading = readTraces(path, buckets, block, seams);
          ASSERT_TRUE(reading.read) << reading.err;
          EXPECT_TRUE(oneReadings(reading.traces, reading.survey.rows, expected, expectedRows));
          // The logs with rows over more than one block are those cut in two.
          if (expected.channels.size() > 0 && log.size() > 2 * block + 200) {
            EXPECT_EQ(threadsAsked, 1);
          }
        }
      }
    }
  }
}

// A log cut in two anywhere, the part after the cut traced against its own start and joined:
// the traces and row count of one reading, to the bit, for every log, with rows read whole and
// field by field. Only the part's buckets that fall across two of the whole trace's are read
// again: a small share of a long part.
TEST(TracedReading, JoinedPartsGiveOneReadingsTraces) {
  using testing::tracesBySplitReading;
  size_t joins = 0;
  size_t rereads = 0;
  for (const auto& [name, log] : traceTestLogs()) {
    const std::vector<size_t> cuts = cutsAcross(log, 60);
    for (size_t buckets : {2, 4, 64}) {
      size_t expectedRows = 0;
      const LogTraces expected = tracesByReader(log, buckets, &expectedRows);
      for (size_t cut : cuts) {
        for (const auto& [wholeRows, partWidth] :
             std::vector<std::pair<bool, size_t>>{{true, 1}, {false, 1}, {true, 8}, {false, 64}}) {
          SCOPED_TRACE(std::string(name) + ", buckets " + std::to_string(buckets) + ", cut at " +
                       std::to_string(cut) + (wholeRows ? ", whole rows" : ", field by field") +
                       ", the part's buckets " + std::to_string(partWidth) + " rows wide at first");
          const auto reading =
              tracesBySplitReading(log, cut, buckets, 61, wholeRows, {}, partWidth);
          ASSERT_TRUE(reading.joined) << reading.err;
          EXPECT_TRUE(oneReadings(reading.traces, reading.rows, expected, expectedRows));
          ++joins;
          rereads += reading.reread > 0;
          // A long part (thousands of rows) cut near the middle, its buckets narrow at first: at
          // most a tenth read again.
          if (expectedRows >= 3000 && partWidth == 1 && cut > log.size() / 3 &&
              cut < log.size() * 2 / 3) {
            EXPECT_LT(reading.reread, reading.partBytes / 10);
          }
        }
      }
    }
  }
  // The cases reach both ways of joining a bucket.
  EXPECT_GT(rereads, 0u);
  EXPECT_LT(rereads, joins);
}

// Rows cut into several pieces (as the threads take rows from each other), each traced
// against its own start and joined in order: the traces and row count of one reading, for
// pieces of every length down to one line.
TEST(TracedReading, PiecesJoinedInOrderGiveOneReadingsTraces) {
  for (const auto& [name, log] : traceTestLogs()) {
    const std::vector<size_t> cuts = cutsAcross(log, 40);
    if (cuts.size() < 3) continue;
    std::vector<std::vector<size_t>> pieces = {
        {cuts[cuts.size() / 4], cuts[cuts.size() / 2], cuts[cuts.size() * 3 / 4]},
        {cuts[1], cuts[2]},
        {cuts.front(), cuts.back()}};
    // A piece of one line: the next line start after a cut.
    const size_t oneLine = testing::splitCut(log, cuts[cuts.size() / 2]);
    if (oneLine > cuts[cuts.size() / 2]) pieces.push_back({cuts[cuts.size() / 2], oneLine});
    for (size_t buckets : {2, 64}) {
      size_t expectedRows = 0;
      const LogTraces expected = tracesByReader(log, buckets, &expectedRows);
      for (const std::vector<size_t>& at : pieces) {
        for (bool wholeRows : {true, false}) {
          std::string where;
          for (size_t cut : at) where += " " + std::to_string(cut);
          SCOPED_TRACE(std::string(name) + ", buckets " + std::to_string(buckets) + ", cut at" +
                       where + (wholeRows ? ", whole rows" : ", field by field"));
          const auto reading = testing::tracesByPiecesReading(log, at, buckets, 61, wholeRows);
          ASSERT_TRUE(reading.joined) << reading.err;
          EXPECT_TRUE(oneReadings(reading.traces, reading.rows, expected, expectedRows));
        }
      }
    }
  }
}

// A bucket read again that is no longer what the part was traced from (a line end gone, the
// log cut short) or cannot be read ends the join: told as a changed log, or with the read's
// reason.
TEST(TracedReading, AJoinReadingOtherBytesFails) {
  const std::string log = std::string(kHeader) + manyRows(5000, "\n");
  const size_t cut = testing::splitCut(log, log.size() / 2);
  std::string merged = log;  // every line end of the part's latter half gone
  for (size_t i = cut + (log.size() - cut) / 2; i < merged.size(); ++i)
    if (merged[i] == '\n') merged[i] = ',';
  const std::string shortened = log.substr(0, cut + (log.size() - cut) / 3);
  for (const std::string* again : {&std::as_const(merged), &shortened}) {
    const auto reading = testing::tracesBySplitReading(log, cut, 4, 0, true, *again);
    EXPECT_FALSE(reading.joined);
    EXPECT_TRUE(reading.changed);
    EXPECT_EQ(reading.err, kLogChanged);
  }
}

// A read that fails on either thread or at the join, a stop, and a log cut short while it is
// read (where another program can: not on Windows, which holds the log unshared) end the
// reading with their reason, every thread joined; a cut-short log is told as changed.
TEST(TracedReading, FailuresOnEitherThreadEndTheReading) {
  quorvel::testing::TempDir dir;
  const std::string path = dir.file("log.csv");
  const std::string log = std::string(kHeader) + manyRows(3000, "\n");
  constexpr size_t kBlock = 4096;  // about 28 blocks: the cut near the 14th
  // Two buckets: the part's (64) are wide enough that one falls across the whole trace's
  // bucket edge, and the join reads it again.
  constexpr size_t kBuckets = 2;
  quorvel::testing::writeFile(path, log);
  // The reads of a whole reading: those of both threads, then the join's reads again.
  std::atomic<int> allReads{0};
  FaultSeams counting;
  counting.read = [&] { return ++allReads > 0; };
  ASSERT_TRUE(readTraces(path, kBuckets, kBlock, counting).read);
  const int total = allReads;
  std::vector<int> failings;
  for (int failing = 1; failing <= total; failing += 3) failings.push_back(failing);
  failings.push_back(total);  // the last: one of the join's
  for (int failing : failings) {
    SCOPED_TRACE("read " + std::to_string(failing));
    quorvel::testing::writeFile(path, log);
    std::atomic<int> reads{0};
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
  cuts.push_back(total);  // before the join's last read
  for (int cutAt : cuts) {
    SCOPED_TRACE("cut short before read " + std::to_string(cutAt));
    quorvel::testing::writeFile(path, log);
    std::atomic<int> reads{0};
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
  std::atomic<int> reads{0};
  seams.read = [&] {
    if (++reads == 5) stop = true;
    return true;
  };
  const TracedReading stopped = readTraces(path, kBuckets, kBlock, seams, &stop);
  EXPECT_FALSE(stopped.read);
  EXPECT_EQ(stopped.err, kStopped);
}

// Whichever thread is slower (here one thread's reads wait), the other takes rows from it once
// it has read its own, again and again: the traces are still those of one reading, and the
// faster thread has read most of the blocks. A read that fails, a stop, or a log cut short
// while they take rows from each other end the reading with their reason.
TEST(TracedReading, ThreadsTakeRowsFromEachOther) {
  quorvel::testing::TempDir dir;
  const std::string path = dir.file("log.csv");
  const std::string log = std::string(kHeader) + manyRows(3000, "\n");
  constexpr size_t kBlock = 4096;  // about 28 blocks
  constexpr size_t kBuckets = 4;
  quorvel::testing::writeFile(path, log);
  size_t expectedRows = 0;
  const LogTraces expected = tracesByReader(log, kBuckets, &expectedRows);
  const std::thread::id reading = std::this_thread::get_id();
  for (bool slowReader : {false, true}) {
    SCOPED_TRACE(slowReader ? "the reading thread slow" : "the other thread slow");
    std::atomic<int> readerReads{0};
    std::atomic<int> otherReads{0};
    FaultSeams seams;
    seams.read = [&] {
      const bool reader = std::this_thread::get_id() == reading;
      ++(reader ? readerReads : otherReads);
      // Long beside a block's work even under ThreadSanitizer on a busy machine (with 3 ms
      // there, the fast thread was no faster than the slow one).
      if (reader == slowReader) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return true;
    };
    const TracedReading traced = readTraces(path, kBuckets, kBlock, seams, nullptr, 1);
    ASSERT_TRUE(traced.read) << traced.err;
    EXPECT_TRUE(oneReadings(traced.traces, traced.survey.rows, expected, expectedRows));
    const int slow = slowReader ? readerReads : otherReads;
    const int fast = slowReader ? otherReads : readerReads;
    EXPECT_GT(fast, 2 * slow) << "the slow thread's rows were not taken";
  }

  // Failures, with the other thread slow: its rows are taken while it reads. Reads are
  // counted by both threads; each case's read n is one of the last third or so (about 24 reads
  // of the two threads' own rows, and those of taking rows and of the join after them).
  std::atomic<int> reads{0};
  auto slowOther = [&](std::function<bool(int)> each) {
    reads = 0;
    FaultSeams seams;
    seams.read = [&, each] {
      if (std::this_thread::get_id() != reading)
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
      return each(++reads);
    };
    return seams;
  };
  for (int failing : {16, 19, 22}) {
    SCOPED_TRACE("reads failing from " + std::to_string(failing));
    const TracedReading failed = readTraces(
        path, kBuckets, kBlock, slowOther([&](int read) { return read < failing; }), nullptr, 1);
    ASSERT_GE(reads, failing);
    EXPECT_FALSE(failed.read);
    EXPECT_EQ(failed.err, "input/output error");
  }
  for (int stopAt : {16, 22}) {
    SCOPED_TRACE("stopped at read " + std::to_string(stopAt));
    std::atomic<bool> stop{false};
    const TracedReading stopped = readTraces(path, kBuckets, kBlock, slowOther([&](int read) {
                                               if (read == stopAt) stop = true;
                                               return true;
                                             }),
                                             &stop, 1);
    ASSERT_GE(reads, stopAt);
    EXPECT_FALSE(stopped.read);
    EXPECT_EQ(stopped.err, kStopped);
  }
#ifndef _WIN32  // POSIX only: another program cannot write a log that Windows holds unshared
  for (int cutAt : {16, 22}) {
    SCOPED_TRACE("cut short before read " + std::to_string(cutAt));
    quorvel::testing::writeFile(path, log);
    const TracedReading cut = readTraces(path, kBuckets, kBlock, slowOther([&](int read) {
                                           if (read == cutAt)
                                             std::filesystem::resize_file(path, log.size() * 3 / 4);
                                           return true;
                                         }),
                                         nullptr, 1);
    ASSERT_GE(reads, cutAt);
    EXPECT_FALSE(cut.read);
    EXPECT_TRUE(cut.survey.changed) << cut.err;
    EXPECT_EQ(cut.err, kLogChanged);
  }
#endif
}

}  // namespace
}  // namespace quorvel
