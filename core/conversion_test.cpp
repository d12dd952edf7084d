#include "conversion.h"
#include "conversion_tuning.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif
#include <cstring>

#include "channel_settings.h"
#include "file_identity.h"
#include "log_check.h"
#include "../tests/test_support.h"
#include "../tests/trace_model.h"

namespace quorvel {
namespace {

using quorvel::testing::readFile;
using quorvel::testing::repeated;
using quorvel::testing::TempDir;
using quorvel::testing::writeFile;

// A request for the log at path, with the built-in channel defaults.
ConversionRequest requestFor(const std::string& path) {
  ConversionRequest request;
  applyChannelDefaults(request.channelTable);
  request.logPath = path;
  return request;
}

// Tuning that reads every log while writing it, however small.
ConversionTuning streamingAlways() {
  ConversionTuning tuning;
  tuning.streamFrom = 0;
  return tuning;
}

// What a conversion wrote and reported.
struct Converted {
  ConversionFailure failure = ConversionFailure::kNone;
  std::string err;
  std::string bytes;
  std::vector<int32_t> progress;
  size_t lastExpected = 0;
};

// The converter's way, with channel 2 turned off by prepare where the log has one (a change
// made after the header is known).
Converted convert(const std::string& log, const ConversionTuning& tuning, bool channel2Off = true) {
  ConversionRequest request = requestFor(log);
  Converted result;
  request.prepare = [channel2Off](const LogData& header, ChannelTable* table, std::string*,
                                  std::string*) {
    if (channel2Off && header.fieldCount > 2) (*table)[2].enabled = 0;
    return true;
  };
  request.progress = [&](int32_t rows, size_t expected) {
    result.progress.push_back(rows);
    result.lastExpected = expected;
  };
  const ConversionResult converted = convertLogFile(request, tuning);
  result.failure = converted.failure;
  result.err = converted.error;
  if (result.failure == ConversionFailure::kNone) result.bytes = readFile(converted.exportPath);
  return result;
}

// The log read whole, then written from memory (a small log's way, whatever its size): the
// reference the counted, then streamed way must equal.
Converted readThenExport(const std::string& log, bool channel2Off = true) {
  ConversionTuning whole;
  whole.streamFrom = uint64_t{1} << 40;
  whole.pipeline.helpers = 0;
  return convert(log, whole, channel2Off);
}

struct LogCase {
  const char* what;
  std::string text;
};

std::vector<LogCase> logCases() {
  const std::string h = "\"Time\",\"AFR\",\"RPM\",\"AFR\"\n";
  std::string mixed = h;
  for (int i = 0; i < 700; ++i) {
    mixed += "12:" + std::to_string(10 + i % 50) + ":00." + std::to_string(i % 1000) + "," +
             std::to_string(i) + ",11:59:59.9,x" +
             (i % 3 == 0   ? "\r\n"
              : i % 3 == 1 ? "\n"
                           : "\r");
    if (i % 97 == 0) mixed += "\n";            // an empty row
    if (i % 301 == 0) mixed += "1:2:3,a:b\n";  // fewer fields, a ":" that is no time
    if (i % 211 == 0) mixed += "\xE9\xB0,\xC3\xA9,ok" + std::string(1, '\0');
  }
  std::string late = h;  // no time in the first rows
  late += repeated("x,1,2,3\n", 300);
  for (int i = 0; i < 300; ++i) late += "13:00:0" + std::to_string(i % 10) + ".5,1,2,3\n";
  std::string timeless = h;
  for (int i = 0; i < 500; ++i) timeless += std::to_string(i) + ",a:b,,\n";
  // 987 rows need a VECTORS number of three digits, 988 of four.
  auto rows = [&](int count) {
    std::string text = "junk before the header\n" + h;
    for (int i = 0; i < count; ++i) text += "12:00:00.000,0.98,3500,14.1\n";
    return text + "last line, never used";
  };
  std::string giant = h + "12:00:00.000," + std::string(70000, '7') + ",12:00:00." +
                      std::string(60000, '5') + ",z\n" + "12:00:01.000,1,2,3\nend\n";
  return {
      {"header and one line", h + "12:00:00.000,1,2,3\n"},
      {"mixed rows and line ends", mixed},
      {"start time after rows without one", late},
      {"no time anywhere", timeless},
      {"987 rows", rows(987)},
      {"988 rows", rows(988)},
      {"giant fields", giant},
      {"ten fields", quorvel::testing::logHeader(10) + "12:00:00.000,1,2,3,4,5,6,7,8,9\nz"},
  };
}

// Counting, then streaming gives the bytes and progress of reading first, however the log is
// cut into blocks and runs and however many threads share the work.
TEST(ConvertLogFile, SameBytesAsReadingWholeThenExporting) {
  std::vector<ConversionTuning> tunings;
  for (size_t readBlock : {1, 7, 4096}) {
    for (size_t runRows : {1, 3, 1000}) {
      ConversionTuning tuning = streamingAlways();
      tuning.rows.readBlock = readBlock;
      tuning.rows.runRows = runRows;
      tuning.rows.runBytes = runRows == 3 ? 64 : 1 << 20;
      tuning.pipeline.runsInFlight = runRows == 1 ? 1 : runRows == 3 ? 2 : 8;
      tuning.pipeline.helpers = readBlock == 1 ? 0 : runRows == 3 ? 1 : 3;
      tunings.push_back(tuning);
    }
  }
  tunings.push_back(ConversionTuning{});  // small logs are read whole first
  for (const LogCase& c : logCases()) {
    TempDir dir;
    writeFile(dir.file("log.csv"), c.text);
    const Converted expected = readThenExport(dir.file("log.csv"));
    ASSERT_EQ(expected.failure, ConversionFailure::kNone) << c.what << ": " << expected.err;
    for (size_t t = 0; t < tunings.size(); ++t) {
      SCOPED_TRACE(std::string(c.what) + ", tuning " + std::to_string(t));
      std::filesystem::remove(dir.file("log.dif"));
      const Converted got = convert(dir.file("log.csv"), tunings[t]);
      ASSERT_EQ(got.failure, ConversionFailure::kNone) << got.err;
      EXPECT_TRUE(got.bytes == expected.bytes);
      EXPECT_EQ(got.progress, expected.progress);
      ASSERT_FALSE(expected.progress.empty());
      EXPECT_EQ(got.lastExpected, static_cast<size_t>(expected.progress.back()));
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{"log.csv", "log.dif"}));
    }
  }
}

// prepare sees the header's names before anything is written, and may stop the conversion.
TEST(ConvertLogFile, PrepareSeesTheHeaderAndMayRefuse) {
  for (uint64_t streamFrom : {uint64_t{0}, uint64_t{1} << 30}) {
    TempDir dir;
    writeFile(dir.file("log.csv"), "junk\n\"Time\",\"A\",\"B\"\n12:00:00.000,1,2\nz\n");
    ConversionRequest request = requestFor(dir.file("log.csv"));
    ConversionTuning tuning;
    tuning.streamFrom = streamFrom;
    request.prepare = [&](const LogData& header, ChannelTable* table, std::string* exportPath,
                          std::string* reason) {
      EXPECT_EQ(header.fieldCount, 3);
      EXPECT_EQ((*table)[2].name, "B");
      EXPECT_EQ(*exportPath, dir.file("log.dif"));  // beside the log unless chosen
      *reason = "refused";
      return false;
    };
    const ConversionResult result = convertLogFile(request, tuning);
    EXPECT_EQ(result.failure, ConversionFailure::kPrepare);
    EXPECT_EQ(result.error, "refused");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"log.csv"});
  }
}

TEST(ConvertLogFile, FailuresSayWhichStep) {
  TempDir dir;
  ConversionRequest absent;
  absent.logPath = dir.file("absent.csv");
  ConversionResult result = convertLogFile(absent);
  EXPECT_EQ(result.failure, ConversionFailure::kLog);
  EXPECT_EQ(result.error, "not found");

  // The export would replace the log itself.
  writeFile(dir.file("log.csv"), "\"Time\",\"A\"\n1,2\nz\n");
  ConversionRequest self = requestFor(dir.file("log.csv"));
  self.prepare = [&](const LogData&, ChannelTable*, std::string* exportPath, std::string*) {
    *exportPath = dir.file("log.csv");
    return true;
  };
  result = convertLogFile(self, streamingAlways());
  EXPECT_EQ(result.failure, ConversionFailure::kExport);
  EXPECT_EQ(result.error, "would replace the log itself");
  EXPECT_EQ(result.exportAction, ExportAction::kRefuse);
  EXPECT_EQ(result.exportPath, dir.file("log.csv"));
  EXPECT_EQ(readFile(dir.file("log.csv")), "\"Time\",\"A\"\n1,2\nz\n");
}

// A log of rows numbered from first on, each with a time, and a last line.
std::string numberedLog(const std::string& header, int rows, int first = 0) {
  std::string text = header;
  for (int i = first; i < first + rows; ++i)
    text += "12:00:" + std::to_string(10 + i % 40) + ".000," + std::to_string(i) + ",2\n";
  return text + "end\n";
}

// The converter's tunings on both of its ways, with tiny blocks and runs: many reads, many
// runs, many progress calls.
std::vector<std::pair<const char*, ConversionTuning>> bothWays() {
  ConversionTuning counted = streamingAlways();
  counted.rows.readBlock = 512;
  counted.rows.runRows = 50;
  counted.pipeline.helpers = 2;
  ConversionTuning whole;
  whole.streamFrom = uint64_t{1} << 40;
  return {{"counted, then streamed", counted}, {"read whole", whole}};
}

// A progress or prepare callback that throws, at its first call or its last, fails the log:
// convertLogFile never throws, leaves nothing behind and keeps an earlier export.
TEST(ConvertLogFile, ACallbackThatThrowsFailsTheLogAndNeverLeavesIt) {
  for (const auto& [way, tuning] : bothWays()) {
    for (const char* when : {"first progress", "last progress", "prepare"}) {
      SCOPED_TRACE(std::string(way) + ", " + when);
      TempDir dir;
      writeFile(dir.file("log.csv"), numberedLog("\"Time\",\"A\",\"B\"\n", 120));
      writeFile(dir.file("log.dif"), "earlier export");
      ConversionRequest request = requestFor(dir.file("log.csv"));
      const std::string what = when;
      request.progress = [&](int32_t written, size_t expected) {
        if ((what == "first progress") || (what == "last progress" && written == int32_t(expected)))
          throw std::runtime_error("a callback's own failure");
      };
      if (what == "prepare")
        request.prepare = [](const LogData&, ChannelTable*, std::string*, std::string*) -> bool {
          throw std::runtime_error("a callback's own failure");
        };
      ConversionResult result;
      EXPECT_NO_THROW(result = convertLogFile(request, tuning));
      EXPECT_EQ(result.failure, ConversionFailure::kLog);
      EXPECT_EQ(result.error, "an unexpected error");
      EXPECT_EQ(readFile(dir.file("log.dif")), "earlier export");
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{"log.csv", "log.dif"}));
    }
  }
}

// A stop asked for from another thread (the window closing) ends the conversion at its next
// block or run, whenever it comes: nothing is written, an earlier export stays as it was.
TEST(ConvertLogFile, AStopEndsTheConversionAndKeepsTheEarlierExport) {
  TempDir dir;
  writeFile(dir.file("log.csv"), numberedLog("\"T\",\"A\",\"B\"\n", 3000));
  for (auto [way, tuning] : bothWays()) {
    for (const char* when : {"before", "while read", "while written"}) {
      SCOPED_TRACE(std::string(way) + ", stopped " + when);
      writeFile(dir.file("log.dif"), "earlier export");
      std::atomic<bool> stop{std::string(when) == "before"};
      ConversionRequest request = requestFor(dir.file("log.csv"));
      request.stop = &stop;
      int reads = 0;
      tuning.seams.read = [&] {
        if (++reads == 1 && std::string(when) == "while read") stop = true;
        return true;
      };
      request.progress = [&](int32_t rows, size_t) {
        if (rows >= 1000 && std::string(when) == "while written") stop = true;
      };
      const ConversionResult result = convertLogFile(request, tuning);
      EXPECT_EQ(result.failure, ConversionFailure::kStopped);
      EXPECT_EQ(result.error, kStopped);
      EXPECT_TRUE(readFile(dir.file("log.dif")) == "earlier export") << "the export was replaced";
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{"log.csv", "log.dif"}));
    }
  }
}

// What is not a log (no header line, or a header that names no channel) is converted to
// nothing: it fails by either way with words that say what it seems to be, and nothing is
// written, an earlier export kept. A log with a header and no data row is still one.
TEST(ConvertLogFile, WhatIsNotALogIsRefusedAndNothingIsWritten) {
  const std::string header = "\"Time\",\"AFR\",\"RPM\"\r\n";
  const std::string rows = "12:00:00.000,0.98,3500\r\n12:00:00.100,0.97,3510\r\nend\r\n";
  std::string resaved = "Time,AFR,RPM\r\n" + rows;
  auto utf16 = [](const std::string& text, bool bigEndian) {
    std::string wide = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : text) wide += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return wide;
  };
  std::string binary;  // bytes of every value but the double quote, NUL bytes among them
  for (int i = 0; i < 5000; ++i)
    binary += static_cast<char>((i * 131 + i / 7) % 256 == '"' ? 1 : (i * 131 + i / 7) % 256);
  const std::string noHeader(kNoHeaderLine);
  struct Case {
    const char* what;
    std::string text;
    std::string words;  // empty: a log, converted
  } cases[] = {
      {"an empty file", "", noHeader},
      {"a text file", "Dear diary,\nno log today.\n", noHeader},
      {"re-saved by a spreadsheet", resaved, noHeader + kResavedBySpreadsheet},
      {"UTF-16, little-endian mark", utf16(header + rows, false), kUtf16Text},
      {"UTF-16, big-endian mark", utf16(header + rows, true), kUtf16Text},
      {"binary with NUL bytes", binary, noHeader},
      {"a header of one field", "\"Time\"\r\n" + rows, kNoChannelNamed},
      {"a header separated by comma and space", "\"Time\", \"AFR\"\r\n" + rows, kNoChannelNamed},
      {"the header is the last line", header, noHeader},
      {"a UTF-8 mark before the header", "\xEF\xBB\xBF" + header + rows,
       noHeader + kHiddenByUtf8Mark},
      {"a header and no data row", header + "end\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto [way, tuning] : bothWays()) {
      SCOPED_TRACE(way);
      TempDir dir;
      writeFile(dir.file("log.csv"), c.text);
      writeFile(dir.file("log.dif"), "earlier export");
      const ConversionResult result = convertLogFile(requestFor(dir.file("log.csv")), tuning);
      if (c.words.empty()) {
        EXPECT_EQ(result.failure, ConversionFailure::kNone) << result.error;
        EXPECT_NE(readFile(dir.file("log.dif")), "earlier export");
        continue;
      }
      EXPECT_EQ(result.failure, ConversionFailure::kLog);
      EXPECT_EQ(result.error, c.words);
      EXPECT_EQ(readFile(dir.file("log.dif")), "earlier export");
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{"log.csv", "log.dif"}));
    }
    // The window's first look and its reading refuse it in the same words.
    TempDir dir;
    writeFile(dir.file("log.csv"), c.text);
    OpenedLog opened;
    std::string err;
    EXPECT_EQ(readLogHeader(dir.file("log.csv"), ChannelTable{}, &opened, &err), c.words.empty());
    EXPECT_EQ(err, c.words);
    err.clear();
    EXPECT_EQ(traceLogFile(dir.file("log.csv"), ChannelTable{}, 10, nullptr, &opened, &err),
              c.words.empty());
    EXPECT_EQ(err, c.words);
  }
}

#ifndef _WIN32  // POSIX only: owners, modes and special files
// What stands at the export's name, as root: the export keeps nothing of it. It is root's
// (the caller's) with its log's read and write bits less the umask, unless the file it replaces
// is the log owner's, who keeps it; anything but a regular file is left as it was and fails the
// log; a link that another user could have placed (a hard link to one of root's links in a
// folder of theirs) is not followed.
TEST(ConvertLogFile, AsRootTheExportKeepsNothingOfWhatStoodAtItsName) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of another user need root to make";
  using quorvel::testing::kOtherUser;
  using quorvel::testing::kTestUser;
  enum class Stands { kFile, kFifo, kSocket, kDevice, kHardLinkedLink };
  struct Case {
    const char* what;
    uid_t folderOwner, logOwner;
    mode_t folderMode, logMode;
    Stands stands;
    uid_t standsOwner;
    mode_t standsMode;
    // Afterwards: the export's owner and mode, or the refusal's words (and all left as it was).
    uid_t owner;
    mode_t mode;
    const char* refusal;
  } cases[] = {
      {"another user's 6777 file beside root's private log", 0, 0, 0777, 0600, Stands::kFile,
       kOtherUser, 06777, 0, 0600, nullptr},
      {"another user's file beside a user's log", kTestUser, kTestUser, 0777, 0644, Stands::kFile,
       kOtherUser, 0666, 0, 0644, nullptr},
      {"the log owner's own earlier export", kTestUser, kTestUser, 0755, 0640, Stands::kFile,
       kTestUser, 0700, kTestUser, 0640, nullptr},
      {"a FIFO", 0, 0, 0755, 0600, Stands::kFifo, kOtherUser, 0666, 0, 0, "is not a regular file"},
      {"a socket", 0, 0, 0755, 0600, Stands::kSocket, kOtherUser, 0755, 0, 0,
       "is not a regular file"},
      {"a device node", 0, 0, 0755, 0600, Stands::kDevice, 0, 0666, 0, 0, "is not a regular file"},
      {"root's link hard-linked into another user's folder", kOtherUser, 0, 0755, 0644,
       Stands::kHardLinkedLink, 0, 0777, 0, 0,
       "a link that another user could have placed; not followed"},
  };
  const mode_t previousMask = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string folder = dir.file("logs"), rootOnly = dir.file("root");
    std::filesystem::create_directory(folder);
    std::filesystem::create_directory(rootOnly);
    ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    const std::string log = folder + "/secret.csv", name = folder + "/secret.dif";
    const std::string logText = "\"Time\",\"A\"\n12:00:00.000,1\nend\n";
    ASSERT_TRUE(quorvel::testing::plantFile(log, logText, c.logOwner, c.logMode));
    const std::string precious = rootOnly + "/precious.conf";
    switch (c.stands) {
      case Stands::kFile:
        ASSERT_TRUE(quorvel::testing::plantFile(name, "planted", c.standsOwner, c.standsMode));
        break;
      case Stands::kFifo:
        ASSERT_EQ(::mkfifo(name.c_str(), c.standsMode), 0);
        break;
      case Stands::kSocket: {
        const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(name.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
        ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(sock);
        break;
      }
      case Stands::kDevice:
        if (::mknod(name.c_str(), S_IFCHR | c.standsMode, ::makedev(1, 3)) != 0)
          GTEST_SKIP() << "no device node can be made here";
        break;
      case Stands::kHardLinkedLink: {
        writeFile(precious, "root's own");
        const std::string rootsLink = rootOnly + "/link";
        std::filesystem::create_symlink(precious, rootsLink);
        ASSERT_EQ(::linkat(AT_FDCWD, rootsLink.c_str(), AT_FDCWD, name.c_str(), 0), 0);
        break;
      }
    }
    if (c.stands != Stands::kHardLinkedLink) {
      ASSERT_EQ(::lchown(name.c_str(), c.standsOwner, c.standsOwner), 0);
      ASSERT_EQ(::chmod(name.c_str(), c.standsMode), 0);
    }
    struct stat before;
    ASSERT_EQ(::lstat(name.c_str(), &before), 0);

    const ConversionResult result = convertLogFile(requestFor(log));
    struct stat after;
    ASSERT_EQ(::lstat(name.c_str(), &after), 0);
    if (c.refusal) {
      EXPECT_EQ(result.failure, ConversionFailure::kExport);
      EXPECT_EQ(result.error, c.refusal);
      EXPECT_EQ(after.st_ino, before.st_ino);  // the node as it was
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_uid, before.st_uid);
      if (c.stands == Stands::kHardLinkedLink) {
        EXPECT_EQ(readFile(precious), "root's own");
      }
    } else {
      EXPECT_EQ(result.failure, ConversionFailure::kNone) << result.error;
      EXPECT_TRUE(S_ISREG(after.st_mode));
      EXPECT_EQ(after.st_uid, c.owner);
      EXPECT_EQ(after.st_gid, c.owner == 0 ? 0u : c.logOwner);
      EXPECT_EQ(after.st_mode & 07777, c.mode);
      EXPECT_NE(readFile(name).find("EOD"), std::string::npos);
    }
    // The log as it was, and nothing else in the folder.
    struct stat logInfo;
    ASSERT_EQ(::stat(log.c_str(), &logInfo), 0);
    EXPECT_EQ(logInfo.st_uid, c.logOwner);
    EXPECT_EQ(logInfo.st_mode & 07777, c.logMode);
    EXPECT_EQ(readFile(log), logText);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              2);
  }
  ::umask(previousMask);
}
#endif

// A destination that is a folder is known before the log is read: not a byte of it is.
TEST(ConvertLogFile, ADestinationThatIsAFolderFailsBeforeTheLogIsRead) {
  TempDir dir;
  writeFile(dir.file("log.csv"), numberedLog("\"T\",\"A\",\"B\"\n", 100));
  std::filesystem::create_directory(dir.file("log.dif"));
  for (auto [way, tuning] : bothWays()) {
    SCOPED_TRACE(way);
    int reads = 0;
    tuning.seams.read = [&] { return ++reads > 0; };
    const ConversionResult result = convertLogFile(requestFor(dir.file("log.csv")), tuning);
    EXPECT_EQ(result.failure, ConversionFailure::kExport);
    EXPECT_EQ(result.error, "is a folder");
    EXPECT_EQ(result.exportAction, ExportAction::kCreate);
    EXPECT_EQ(result.exportPath, dir.file("log.dif"));
    EXPECT_EQ(reads, 0);
  }
}

// Threads that cannot be started mean fewer threads, or none: every row is still written, on
// the calling thread if need be, whichever start fails.
TEST(ConvertLogFile, ThreadsThatCannotStartMeanFewerThreads) {
  TempDir dir;
  const std::string text = numberedLog("\"T\",\"A\",\"B\"\n", 3000);
  writeFile(dir.file("log.csv"), text);
  const Converted expected = readThenExport(dir.file("log.csv"));
  ASSERT_EQ(expected.failure, ConversionFailure::kNone);
  for (auto [way, tuning] : bothWays()) {
    tuning.pipeline.helpers = 3;
    tuning.pipeline.storedRunRows = 100;              // the whole way starts helpers too
    for (int failing = 0; failing <= 6; ++failing) {  // 0: every start fails
      SCOPED_TRACE(std::string(way) + ", failing start " + std::to_string(failing));
      int starts = 0;
      tuning.seams.threadStart = [&] { return failing != 0 && ++starts != failing; };
      std::filesystem::remove(dir.file("log.dif"));
      const Converted got = convert(dir.file("log.csv"), tuning);
      ASSERT_EQ(got.failure, ConversionFailure::kNone) << got.err;
      EXPECT_TRUE(got.bytes == expected.bytes);
      EXPECT_EQ(got.progress, expected.progress);
    }
  }
}

// A read that fails is reported against the log, whichever read it is, and the earlier
// export stays as it was with nothing beside it.
TEST(ConvertLogFile, AFailingReadIsReportedAndKeepsTheEarlierExport) {
  TempDir dir;
  writeFile(dir.file("log.csv"), numberedLog("\"T\",\"A\",\"B\"\n", 300));
  for (const auto& [way, base] : bothWays()) {
    // Every read of a successful conversion, counted first.
    ConversionTuning tuning = base;
    int reads = 0;
    tuning.seams.read = [&] { return ++reads > 0; };
    ASSERT_EQ(convert(dir.file("log.csv"), tuning).failure, ConversionFailure::kNone);
    const int total = reads;
    ASSERT_GE(total, 2) << way;
    for (int failing = 1; failing <= total; ++failing) {
      SCOPED_TRACE(std::string(way) + ", failing read " + std::to_string(failing) + " of " +
                   std::to_string(total));
      writeFile(dir.file("log.dif"), "earlier export");
      reads = 0;
      tuning.seams.read = [&] { return ++reads != failing; };
      const Converted got = convert(dir.file("log.csv"), tuning);
      EXPECT_EQ(got.failure, ConversionFailure::kLog);
      EXPECT_EQ(got.err, "input/output error");
      EXPECT_TRUE(readFile(dir.file("log.dif")) == "earlier export");
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{"log.csv", "log.dif"}));
    }
  }
}

#ifndef _WIN32  // POSIX only: another program cannot write a log that Windows holds unshared
// Changes another program makes to the log while it is converted: the export is of the log as
// it is once it holds still, or, when it never does, none at all ("changed while it was
// read") with the earlier export kept. Never rows of one state under the head of another.
TEST(ConvertLogFile, ALogThatChangesWhileReadIsReadAgainOrRefused) {
  const std::string header = "\"T\",\"A\",\"B\"\n";
  const std::string original = numberedLog(header, 1000);
  struct Change {
    const char* what;
    std::function<void(const std::string& path)> make;
  };
  const std::vector<Change> changes = {
      {"cut short",
       [&](const std::string& path) { std::filesystem::resize_file(path, original.size() / 3); }},
      {"rewritten, same size",
       [&](const std::string& path) {
         std::string text = original;
         text.replace(text.find("12:00:11"), 8, "12:00:59");
         std::fstream(path, std::ios::in | std::ios::out | std::ios::binary) << text;
       }},
      {"another header",
       [&](const std::string& path) {
         writeFile(path, numberedLog("\"T\",\"X\",\"Y\",\"Z\"\n", 1000));
       }},
      {"appended to",
       [&](const std::string& path) {
         std::ofstream(path, std::ios::binary | std::ios::app) << numberedLog("", 500, 7);
       }},
  };
  for (const Change& change : changes) {
    for (const auto& [way, tuning] : bothWays()) {
      // Made at every chance from the progress callback (while rows are written) or from a
      // read (before the log's last block, or, read whole, after it).
      for (const char* when : {"progress", "read"}) {
        for (bool always : {false, true}) {
          SCOPED_TRACE(std::string(change.what) + ", " + way + ", from " + when +
                       (always ? ", every time" : ", once"));
          TempDir dir;
          const std::string log = dir.file("log.csv");
          writeFile(log, original);
          // An old time, so that a change within the same clock tick still shows.
          std::filesystem::last_write_time(
              log, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
          writeFile(dir.file("log.dif"), "earlier export");
          int chances = 0, made = 0;
          auto chance = [&] {
            ++chances;
            if (always || chances == 2) {
              ++made;
              if (always) writeFile(log, original);  // each change from the original state
              change.make(log);
            }
          };
          ConversionTuning changing = tuning;
          if (std::string(when) == "read")
            changing.seams.read = [&] {
              chance();
              return true;
            };
          ConversionRequest request = requestFor(log);
          if (std::string(when) == "progress")
            request.progress = [&](int32_t, size_t) { chance(); };
          const ConversionResult result = convertLogFile(request, changing);
          const ConversionFailure failure = result.failure;
          const std::string& err = result.error;
          ASSERT_GT(made, 0);
          const bool readBeforeChanged =
              std::string(way) == "read whole" && std::string(when) == "progress";
          if (readBeforeChanged) {
            // Read whole, the log is in memory before the first row is written: the export
            // is of the log as it was read.
            ASSERT_EQ(failure, ConversionFailure::kNone) << err;
            TempDir before;
            writeFile(before.file("log.csv"), original);
            EXPECT_TRUE(readFile(dir.file("log.dif")) ==
                        readThenExport(before.file("log.csv"), false).bytes);
          } else if (always) {
            EXPECT_EQ(failure, ConversionFailure::kLog);
            EXPECT_EQ(err, kLogChanged);
            EXPECT_TRUE(readFile(dir.file("log.dif")) == "earlier export");
          } else {
            ASSERT_EQ(failure, ConversionFailure::kNone) << err;
            std::string bytes = readFile(dir.file("log.dif"));
            std::filesystem::remove(dir.file("log.dif"));
            const Converted now = readThenExport(log, false);  // the log as it now is
            ASSERT_EQ(now.failure, ConversionFailure::kNone) << now.err;
            EXPECT_TRUE(bytes == now.bytes);
          }
          EXPECT_EQ(dir.entries(), (std::vector<std::string>{"log.csv", "log.dif"}));
        }
      }
    }
  }
}

// Where the file system's time stamps cannot show a change (one-second steps, or no times at
// all), a log rewritten at the same size between the two readings is still found changed, by
// its bytes, and read again: its export never mixes one reading's start time with another's
// rows.
TEST(ConvertLogFile, ARewriteThatTheTimesCannotShowIsFoundByTheBytes) {
  const std::string original = numberedLog("\"T\",\"A\",\"B\"\n", 1000);
  struct Rewrite {
    const char* what;
    std::string from, to;  // the same length
  } rewrites[] = {
      {"another start time", "12:00:10.000,0,2", "11:00:10.000,0,2"},
      {"another value, far from the start", "12:00:30.000,500,2", "12:00:30.000,777,2"}};
  for (const Rewrite& rewrite : rewrites) {
    SCOPED_TRACE(rewrite.what);
    ASSERT_EQ(rewrite.from.size(), rewrite.to.size());
    TempDir dir;
    const std::string log = dir.file("log.csv");
    writeFile(log, original);
    ConversionTuning tuning = bothWays().front().second;
    tuning.seams.fileState = [](FileState* state) { state->modified = state->changed = 0; };
    int prepared = 0;
    ConversionRequest request = requestFor(log);
    request.prepare = [&](const LogData&, ChannelTable* table, std::string*, std::string*) {
      if (++prepared == 1) {  // between the readings, once
        std::string text = original;
        text.replace(text.find(rewrite.from), rewrite.from.size(), rewrite.to);
        std::fstream(log, std::ios::in | std::ios::out | std::ios::binary) << text;
      }
      (*table)[2].enabled = 0;
      return true;
    };
    const ConversionResult result = convertLogFile(request, tuning);
    ASSERT_EQ(result.failure, ConversionFailure::kNone) << result.error;
    EXPECT_EQ(prepared, 2);  // read again
    const std::string bytes = readFile(dir.file("log.dif"));
    std::filesystem::remove(dir.file("log.dif"));
    const Converted expected = readThenExport(log);  // the log as it now is
    ASSERT_EQ(expected.failure, ConversionFailure::kNone);
    EXPECT_TRUE(bytes == expected.bytes);
  }
}
#endif

#ifndef _WIN32  // POSIX only: AFailingWriteLeavesNothingBehind
TEST(ConvertLogFile, AFailingWriteLeavesNothingBehind) {
  TempDir dir;
  const std::string text = "\"T\",\"A\"\n" + repeated("12:00:00.000,1.5\n", 20000);
  writeFile(dir.file("log.csv"), text);
  writeFile(dir.file("log.dif"), "earlier export");
  for (int threads : {1, 3}) {
    int failedAsExpected = quorvel::testing::runWithFileSizeLimit(text.size() + 4096, [&] {
      ConversionTuning tuning = streamingAlways();
      tuning.rows.runRows = 100;
      tuning.pipeline.helpers = threads - 1;
      const ConversionResult result = convertLogFile(requestFor(dir.file("log.csv")), tuning);
      return result.failure == ConversionFailure::kExport &&
                     result.error == "the file is too large" &&
                     result.exportAction == ExportAction::kWrite
                 ? 0
                 : 1;
    });
    EXPECT_EQ(failedAsExpected, 0) << threads;
    EXPECT_EQ(readFile(dir.file("log.dif")), "earlier export");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"log.csv", "log.dif"}));
  }
}
#endif

// A log written with the values each channel's trace must show.
struct TracedLog {
  std::string text;
  std::vector<quorvel::testing::TraceValues> channels;
};

TracedLog tracedLog(size_t rows, const std::string& lineEnd) {
  TracedLog log;
  log.text = "junk before the header" + lineEnd + "\"Time\",\"A\",\"B\",\"C\"" + lineEnd;
  log.channels.resize(3);
  for (size_t i = 0; i < rows; ++i) {
    const double a = std::round(std::sin(i * 0.003) * 1000) / 100;  // -10 .. 10
    const double b = double(i % 50);
    std::string row = "12:00:00.000," + std::to_string(a);
    log.channels[0].push_back(std::stod(std::to_string(a)));
    if (i % 7 == 3) {
      row += ",n/a";
      log.channels[1].push_back(std::nullopt);
    } else {
      row += "," + std::to_string(int(b));
      log.channels[1].push_back(b);
    }
    if (i % 5 == 1) {  // the row ends early: C has no field
      log.channels[2].push_back(std::nullopt);
    } else {
      row += ",-1.5";
      log.channels[2].push_back(-1.5);
    }
    log.text += row + lineEnd;
  }
  log.text += "the last line, never used,9,9,9";
  return log;
}

// Every channel's trace is the direct envelope of its values, for logs that cross the reading's
// blocks and pieces, with either line end; a header without rows gives empty traces, no header
// none at all.
TEST(TraceLogFile, EachChannelsTraceIsTheDirectEnvelope) {
  struct Case {
    const char* shape;
    TracedLog log;
    size_t channels;
  };
  std::vector<Case> cases = {
      {"60,000 rows, LF", tracedLog(60000, "\n"), 3},
      {"5,000 rows, CR LF", tracedLog(5000, "\r\n"), 3},
      {"one row", tracedLog(1, "\n"), 3},
      {"a header alone", tracedLog(0, "\n"), 3},
  };
  constexpr size_t kBuckets = 64;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    TempDir dir;
    writeFile(dir.file("log.csv"), c.log.text);
    OpenedLog opened;
    std::string err;
    ASSERT_TRUE(traceLogFile(dir.file("log.csv"), ChannelTable{}, kBuckets, nullptr, &opened, &err))
        << err;
    ASSERT_EQ(opened.traces.channels.size(), c.channels);
    for (size_t n = 0; n < c.channels; ++n) {
      SCOPED_TRACE(n + 1);
      const ChannelTrace& trace = opened.traces.channels[n];
      EXPECT_EQ(trace.rows(), opened.rows);
      EXPECT_EQ(trace.rows(), c.log.channels[n].size());
      EXPECT_TRUE(quorvel::testing::sameEnvelope(
          trace, quorvel::testing::DirectTrace(c.log.channels[n], kBuckets)));
    }
    // The count is surveyLogFile's.
    OpenedLog surveyed;
    ASSERT_TRUE(surveyLogFile(dir.file("log.csv"), ChannelTable{}, &surveyed, &err));
    EXPECT_EQ(opened.rows, surveyed.rows);
    EXPECT_EQ(opened.header.headerLine, surveyed.header.headerLine);
    EXPECT_TRUE(surveyed.traces.channels.empty());
  }
}

TEST(TraceLogFile, AStopEndsTheReading) {
  TempDir dir;
  writeFile(dir.file("log.csv"), tracedLog(1000, "\n").text);
  std::atomic<bool> stop{true};
  OpenedLog opened;
  std::string err;
  EXPECT_FALSE(traceLogFile(dir.file("log.csv"), ChannelTable{}, 64, &stop, &opened, &err));
  EXPECT_EQ(err, kStopped);
  EXPECT_FALSE(traceLogFile(dir.file("missing.csv"), ChannelTable{}, 64, nullptr, &opened, &err));
  EXPECT_FALSE(err.empty());
}

#ifndef _WIN32  // POSIX only: the bytes read are the kernel's count (/proc/self/io)
// Bytes this process has read so far.
uint64_t bytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

// The window's first look reads only as far as the header: what it finds is what the full
// reading finds, and a large log is not read beyond its first block.
TEST(ReadLogHeader, FindsTheHeaderAsTheFullReadingDoesAndReadsNoFurther) {
  struct Case {
    const char* shape;
    std::string text;
    bool headerFound;
  };
  const std::string rows = repeated("12:00:00.000,1.5,2\n", 2000000);  // 38 MB
  const std::vector<Case> cases = {
      {"the header first", "\"Time\",\"A\",\"B\"\n" + rows, true},
      {"lines before the header", "ZT-2 data log\r\n\r\n\"Time\",\"AFR\",\"AFR\"\r\n" + rows, true},
      {"the header the last line", "ZT-2\n\"Time\",\"A\"\n", false},
      {"no header", "1,2,3\n4,5,6\n", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    TempDir dir;
    writeFile(dir.file("log.csv"), c.text);
    ChannelTable table{};
    OpenedLog first, full;
    std::string err;
    const uint64_t before = bytesReadSoFar();
    if (!c.headerFound) {
      // Not a log (log_check.h): both readings refuse it, in the same words.
      EXPECT_FALSE(readLogHeader(dir.file("log.csv"), table, &first, &err));
      std::string fullErr;
      EXPECT_FALSE(surveyLogFile(dir.file("log.csv"), table, &full, &fullErr));
      EXPECT_EQ(err, kNoHeaderLine);
      EXPECT_EQ(fullErr, err);
      continue;
    }
    ASSERT_TRUE(readLogHeader(dir.file("log.csv"), table, &first, &err)) << err;
    const uint64_t read = bytesReadSoFar() - before;
    ASSERT_TRUE(surveyLogFile(dir.file("log.csv"), table, &full, &err)) << err;
    EXPECT_EQ(first.header.headerFound, c.headerFound);
    EXPECT_EQ(first.header.headerFound, full.header.headerFound);
    EXPECT_EQ(first.header.headerLine, full.header.headerLine);
    EXPECT_EQ(first.header.fieldCount, full.header.fieldCount);
    for (int n = 0; n < kChannelTableSize; ++n)
      EXPECT_EQ(first.channelTable[n].name, full.channelTable[n].name) << n;
    EXPECT_EQ(first.rows, 0u);
    EXPECT_TRUE(first.header.dataRows.empty());
    if (c.headerFound) {
      EXPECT_LE(read, uint64_t{1} << 20) << "read beyond the header";
    }
  }
  OpenedLog untouched;
  untouched.rows = 7;
  std::string err;
  EXPECT_FALSE(readLogHeader("/nonexistent/log.csv", ChannelTable{}, &untouched, &err));
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(untouched.rows, 7u);
}
#endif

}  // namespace
}  // namespace quorvel
