// End-to-end tests of the quorvel-convert program: the built binary on fixture files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "atomic_output_file.h"
#include "folders.h"
#include "log_check.h"

#include "../tests/test_support.h"

namespace quorvel {
namespace {

using quorvel::testing::readFile;
using quorvel::testing::repeated;
using quorvel::testing::TempDir;
using quorvel::testing::writeFile;

const std::string kConvert = QUORVEL_CONVERT_PATH;
const std::string kData = QUORVEL_TEST_DATA;

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct ProgramRun {
  int exitCode;
  std::string out;
  std::string err;
};

// Runs a shell command line (prefix, program, arguments) and collects its output.
ProgramRun runConvert(const std::vector<std::string>& args, const std::string& program = kConvert,
                      const std::string& prefix = "") {
  TempDir outputs;
  std::string command = prefix + shellQuoted(program);
  for (const std::string& arg : args) command += " " + shellQuoted(arg);
  command += " >" + outputs.file("out") + " 2>" + outputs.file("err") + " </dev/null";
  int status = std::system(("sh -c " + shellQuoted(command)).c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(outputs.file("out")),
          readFile(outputs.file("err"))};
}

std::string expectedExport() { return readFile(kData + "/three_channels.dif"); }

// A private copy of the fixture log: the converter holds its log exclusively, so tests that
// run at the same time must not share one.
std::string copyOfLog(const TempDir& dir) {
  std::string path = dir.file("three_channels.csv");
  std::filesystem::copy_file(kData + "/three_channels.csv", path);
  return path;
}

TEST(ConvertProgram, WritesWhatTheLayoutPrescribes) {
  TempDir dir;
  ProgramRun run = runConvert(
      {"--settings", kData + "/three_channels.ini", "-o", dir.file("out/sub"), copyOfLog(dir)});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");  // not a terminal: no progress output
  EXPECT_EQ(readFile(dir.file("out/sub/three_channels.dif")), expectedExport());
}

TEST(ConvertProgram, DefaultSettingsFileBesideTheProgramAndBesideTheLog) {
  TempDir dir;
  std::filesystem::copy_file(kConvert, dir.file("quorvel-convert"));
  std::filesystem::permissions(dir.file("quorvel-convert"), std::filesystem::perms::owner_all);
  std::filesystem::copy_file(kData + "/three_channels.ini", dir.file("quorvel.ini"));
  std::filesystem::copy_file(kData + "/three_channels.csv", dir.file("log.csv"));
  ProgramRun run = runConvert({dir.file("log.csv")}, dir.file("quorvel-convert"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(readFile(dir.file("log.dif")), expectedExport());

  ProgramRun plain = runConvert({"--no-settings", "-o", dir.file("plain"), dir.file("log.csv")},
                                dir.file("quorvel-convert"));
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  std::string bytes = readFile(dir.file("plain/log.dif"));
  EXPECT_NE(bytes.find("TUPLES\r\n0,4\r\n"), std::string::npos);  // channel 2 back in use
}

// A settings file far larger than any (a sparse terabyte) is not read: named, with the
// built-in defaults used when it is the default file, and exit 2 when named by --settings.
TEST(ConvertProgram, AGiantSettingsFileIsNamedAndNotRead) {
  TempDir dir;
  std::filesystem::copy_file(kConvert, dir.file("quorvel-convert"));
  std::filesystem::permissions(dir.file("quorvel-convert"), std::filesystem::perms::owner_all);
  std::filesystem::copy_file(kData + "/three_channels.ini", dir.file("quorvel.ini"));
  std::error_code error;
  std::filesystem::resize_file(dir.file("quorvel.ini"), uint64_t{1} << 40, error);
  if (error) GTEST_SKIP() << "this file system holds no file of a terabyte";
  const std::string log = copyOfLog(dir);
  const std::string said =
      "quorvel-convert: " + dir.file("quorvel.ini") + ": too large to read (over 1048576 bytes)\n";

  ProgramRun beside = runConvert({"-o", dir.file("beside"), log}, dir.file("quorvel-convert"));
  EXPECT_EQ(beside.exitCode, 0) << beside.err;
  EXPECT_EQ(beside.err, said + "quorvel-convert: using the built-in defaults\n");
  ProgramRun plain = runConvert({"--no-settings", "-o", dir.file("plain"), log});
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_TRUE(readFile(dir.file("beside/three_channels.dif")) ==
              readFile(dir.file("plain/three_channels.dif")));

  ProgramRun named =
      runConvert({"--settings", dir.file("quorvel.ini"), "-o", dir.file("named"), log});
  EXPECT_EQ(named.exitCode, 2);
  EXPECT_EQ(named.err, said);
  EXPECT_FALSE(std::filesystem::exists(dir.file("named")));
}

TEST(ConvertProgram, ReadsTheSettingsWhileTheWindowHoldsThem) {
  TempDir dir;
  std::filesystem::copy_file(kData + "/three_channels.ini", dir.file("q.ini"));
  int held = ::open(dir.file("q.ini").c_str(), O_RDWR);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  ProgramRun run =
      runConvert({"--settings", dir.file("q.ini"), "-o", dir.file("out"), copyOfLog(dir)});
  ::close(held);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(readFile(dir.file("out/three_channels.dif")), expectedExport());
}

TEST(ConvertProgram, FailuresAreReportedAndTheRestConverted) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("a"));
  std::filesystem::create_directory(dir.file("b"));
  std::filesystem::copy_file(kData + "/three_channels.csv", dir.file("a/run.csv"));
  std::filesystem::copy_file(kData + "/three_channels.csv", dir.file("b/run.csv"));
  ProgramRun run =
      runConvert({"-q", "--settings", kData + "/three_channels.ini", "-o", dir.file("out"),
                  dir.file("missing.csv"), dir.file("a/run.csv"), dir.file("b/run.csv")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("quorvel-convert: " + dir.file("missing.csv") + ": not found\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("quorvel-convert: " + dir.file("b/run.csv") + ": its export"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(readFile(dir.file("out/run.dif")), expectedExport());
}

// What is not a log fails alone (status 1) with words that say so, and nothing is written for
// it; the batch goes on. The folders -o made are removed again where no export went into them.
TEST(ConvertProgram, WhatIsNotALogFailsAloneAndLeavesNothing) {
  TempDir dir;
  writeFile(dir.file("notes.txt"), "Dear diary,\nno log today.\n");
  std::string resaved = readFile(kData + "/three_channels.csv");
  resaved.erase(std::remove(resaved.begin(), resaved.end(), '"'), resaved.end());
  writeFile(dir.file("resaved.csv"), resaved);
  writeFile(dir.file("empty.csv"), "");
  const std::vector<std::string> notLogs = {dir.file("notes.txt"), dir.file("resaved.csv"),
                                            dir.file("empty.csv")};
  std::vector<std::string> args = {"-q", "--no-settings", "-o", dir.file("out/sub")};
  args.insert(args.end(), notLogs.begin(), notLogs.end());
  ProgramRun run = runConvert(args);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "quorvel-convert: " + dir.file("notes.txt") + ": " + kNoHeaderLine + "\n" +
                         "quorvel-convert: " + dir.file("resaved.csv") + ": " + kNoHeaderLine +
                         kResavedBySpreadsheet + "\n" +
                         "quorvel-convert: " + dir.file("empty.csv") + ": " + kNoHeaderLine + "\n");
  EXPECT_FALSE(pathExists(dir.file("out")));  // made for nothing, and removed again

  // With a log among them, its export is written and its folder kept.
  args.push_back(copyOfLog(dir));
  run = runConvert(args);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(pathExists(dir.file("out/sub/three_channels.dif")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("out/sub")),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(ConvertProgram, FullDiskLeavesNoPartialExport) {
  TempDir dir;
  const std::string log = "\"Time\",\"A\"\n" + repeated("12:00:00.000,0.98\n", 50000);
  writeFile(dir.file("big.csv"), log);
  writeFile(dir.file("big.dif"), "earlier export");
  // Files may not grow beyond 64 KiB: the export's writes fail as on a full disk.
  ProgramRun run = runConvert({dir.file("big.csv")}, kConvert, "trap '' XFSZ; ulimit -f 64; exec ");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "quorvel-convert: " + dir.file("big.dif") +
                         ": cannot write the export: the file is too large\n");
  EXPECT_EQ(readFile(dir.file("big.dif")), "earlier export");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"big.csv", "big.dif"}));
}

// Logs of extreme shape convert without a crash and with the layout's counts.
TEST(ConvertProgramLarge, ExtremeShapes) {
  TempDir dir;
  const std::string longLine(100 << 20, 'x');
  writeFile(dir.file("long_line.csv"), "\"Time\",\"A\"\n" + longLine + ",1\nend\n");
  std::string emptyLines = "\"Time\",\"A\"\n";
  emptyLines.append(10000000, '\n');
  writeFile(dir.file("empty_lines.csv"), emptyLines + "end\n");
  std::string wide = "\"Time\"";
  for (int i = 1; i < 1000; ++i) wide += ",\"C" + std::to_string(i) + "\"";
  writeFile(dir.file("wide.csv"), wide + "\n12:00:00.000,1,2,3,4,5,6,7,8,9,10,11\nend\n");

  ProgramRun run = runConvert({"--no-settings", "-o", dir.file("out"), dir.file("long_line.csv"),
                               dir.file("empty_lines.csv"), dir.file("wide.csv")});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  std::string longExport = readFile(dir.file("out/long_line.dif"));
  EXPECT_NE(longExport.find("\r\n0," + longLine + "\r\nV\r\n0,1\r\nV\r\n-1,0\r\nEOD\r\n"),
            std::string::npos);
  std::string emptyExport = readFile(dir.file("out/empty_lines.dif"));
  EXPECT_NE(emptyExport.find("VECTORS\r\n0,10000012\r\n"), std::string::npos);
  std::string wideExport = readFile(dir.file("out/wide.dif"));
  // Channels 1 to 8 are in use by default; channel 9 is not, and field 11 on is no channel.
  EXPECT_NE(wideExport.find("TUPLES\r\n0,9\r\n"), std::string::npos);
  EXPECT_NE(wideExport.find("\"C8 (AFR)\"\r\n-1,0\r\nBOT"), std::string::npos);
  EXPECT_EQ(wideExport.find("\"C9"), std::string::npos);
}

TEST(ConvertProgram, UsageAndSettingsErrors) {
  TempDir dir;
  EXPECT_EQ(runConvert({}).exitCode, 2);
  EXPECT_EQ(runConvert({"--bogus", "x.csv"}).exitCode, 2);

  // An answer that cannot be written (a full disk, a closed output) is a failure a script sees.
  for (const char* question : {"--help", "--version"}) {
    for (const char* where : {">/dev/full", ">&-"}) {
      SCOPED_TRACE(std::string(question) + " " + where);
      const std::string command =
          shellQuoted(kConvert) + " " + question + " " + where + " 2>/dev/null";
      const int status = std::system(("sh -c " + shellQuoted(command)).c_str());
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    }
  }

  ProgramRun help = runConvert({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: quorvel-convert [OPTIONS] LOG...", 0), 0u);
  // The manual shows the same text, word for word.
  EXPECT_NE(readFile(QUORVEL_SOURCE_DIR "/docs/usage.md").find(help.out), std::string::npos)
      << "docs/usage.md must hold the output of --help";

  // An explicit settings file that exists but cannot be read stops before any conversion.
  std::filesystem::create_directory(dir.file("folder.ini"));
  std::filesystem::copy_file(kData + "/three_channels.csv", dir.file("log.csv"));
  ProgramRun unreadable = runConvert({"--settings", dir.file("folder.ini"), dir.file("log.csv")});
  EXPECT_EQ(unreadable.exitCode, 2);
  EXPECT_EQ(unreadable.err, "quorvel-convert: " + dir.file("folder.ini") + ": is a folder\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("log.dif")));

  // An output folder that cannot be created.
  writeFile(dir.file("file"), "x");
  ProgramRun blocked = runConvert({"-o", dir.file("file/out"), dir.file("log.csv")});
  EXPECT_EQ(blocked.exitCode, 1);
  EXPECT_NE(blocked.err.find(dir.file("file/out") + ": cannot create the folder"),
            std::string::npos)
      << blocked.err;
}

// The same destination spelled in different ways is one file: the second export is refused.
TEST(ConvertProgram, OneDestinationHoweverItIsSpelled) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("x"));
  std::filesystem::create_directory_symlink("x", dir.file("link"));
  const std::string log = readFile(kData + "/three_channels.csv");
  writeFile(dir.file("x/run.csv"), log);
  writeFile(dir.file("x/run.log"), log);
  const struct {
    const char* first;
    std::string second;
  } cases[] = {{"x/run.csv", "./x/run.log"},
               {"x/run.csv", dir.file("x/run.log")},
               {"x/run.csv", "link/run.log"},
               {"x/run.csv", "x/../x/run.log"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    std::filesystem::remove(dir.file("x/run.dif"));
    ProgramRun run = runConvert({"-q", "--no-settings", c.first, c.second}, kConvert,
                                "cd " + shellQuoted(dir.path()) + " && exec ");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("was already written by this run from another log"), std::string::npos)
        << run.err;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link", "x"}));
  }
}

// A log named in the run is never replaced by another log's export, in either order; an export
// that failed is not taken as written.
TEST(ConvertProgram, ALogOfTheRunIsNeverAnExportsDestination) {
  TempDir dir;
  const std::string log = readFile(kData + "/three_channels.csv");
  for (const auto& order :
       {std::vector<std::string>{"a.csv", "a.dif"}, std::vector<std::string>{"a.dif", "a.csv"}}) {
    writeFile(dir.file("a.csv"), log);
    writeFile(dir.file("a.dif"), log);  // a log that happens to end in .dif
    std::vector<std::string> args = {"-q", "--no-settings", dir.file(order[0]), dir.file(order[1])};
    ProgramRun run = runConvert(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(readFile(dir.file("a.dif")), log);
    EXPECT_NE(run.err.find("is a log of this run; not overwritten"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("already written"), std::string::npos) << run.err;
  }
  // A failed export leaves its destination free for the next log of the run.
  std::filesystem::create_directory(dir.file("out"));
  writeFile(dir.file("bad.csv"), log);
  writeFile(dir.file("out/bad.dif"), "read-only earlier export");
  std::filesystem::permissions(dir.file("out/bad.dif"), std::filesystem::perms::owner_read);
  std::filesystem::create_directory(dir.file("again"));
  writeFile(dir.file("again/bad.csv"), log);
  ProgramRun run = runConvert({"-q", "--no-settings", "-o", dir.file("out"), dir.file("bad.csv"),
                               dir.file("again/bad.csv")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "quorvel-convert: " + dir.file("out/bad.dif") +
                         ": cannot create the export: the file is read-only\n" +
                         "quorvel-convert: " + dir.file("out/bad.dif") +
                         ": cannot create the export: the file is read-only\n");
}

TEST(ConvertProgram, OnlyRegularFilesAreRead) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe.csv").c_str(), 0600), 0);
  ProgramRun logs = runConvert({"--no-settings", dir.file("pipe.csv"), "/dev/zero"});
  EXPECT_EQ(logs.exitCode, 1);
  EXPECT_EQ(logs.err, "quorvel-convert: " + dir.file("pipe.csv") + ": not a regular file\n" +
                          "quorvel-convert: /dev/zero: not a regular file\n");
  // A settings file that is not a regular one stops before any conversion, whatever names it:
  // a device, a FIFO, or a shell's <(...), which hands over a pipe's entry in /proc.
  struct Case {
    const char* what;
    std::string shell, path;
  } settings[] = {{"a device", "sh", "/dev/null"},
                  {"a FIFO", "sh", dir.file("pipe.csv")},
                  {"a process substitution", "bash", "<(echo '[Channel1]')"}};
  for (const Case& c : settings) {
    SCOPED_TRACE(c.what);
    TempDir outputs;
    const std::string command = shellQuoted(kConvert) + " -q --settings " + c.path + " " +
                                shellQuoted(copyOfLog(dir)) + " 2>" + outputs.file("err");
    const int status = std::system((c.shell + " -c " + shellQuoted(command)).c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_NE(readFile(outputs.file("err")).find(": not a regular file\n"), std::string::npos)
        << readFile(outputs.file("err"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("three_channels.dif")));
    std::filesystem::remove(dir.file("three_channels.csv"));
  }
}

TEST(ConvertProgram, MessagesStayOnOneLine) {
  TempDir dir;
  ProgramRun run = runConvert({"-q", "--no-settings", dir.file("two\nlines.csv")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "quorvel-convert: " + dir.file("two\\nlines.csv") + ": not found\n");
}

// What command writes on a terminal (one that script(1) gives), run in dir.
std::string onATerminal(const std::string& command, const TempDir& dir) {
  const std::string shell = "script -qec " + shellQuoted(command) + " /dev/null >" +
                            shellQuoted(dir.file("screen")) + " 2>&1 </dev/null";
  EXPECT_EQ(std::system(("sh -c " + shellQuoted(shell)).c_str()), 0);
  return readFile(dir.file("screen"));
}

// The progress line ends with what was written, rows counted, also for a log of no rows
// (whose bar never moved).
TEST(ConvertProgram, TheProgressLineEndsWithWhatWasWritten) {
  TempDir dir;
  std::filesystem::copy_file(kData + "/three_channels.csv", dir.file("run 7.csv"));
  writeFile(dir.file("empty.csv"), "\"Time\",\"AFR\"\r\nend\r\n");
  const std::string screen =
      onATerminal(shellQuoted(kConvert) + " --no-settings " + shellQuoted(dir.file("run 7.csv")) +
                      " " + shellQuoted(dir.file("empty.csv")),
                  dir);
  EXPECT_NE(screen.find("100% run 7.dif: 4 rows\r\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("100% empty.dif: 0 rows\r\n"), std::string::npos) << screen;
}

// Names are data on a terminal too: the progress line (shown only on a terminal, here one that
// script(1) gives) shows a hostile log name as printable text. Unescaped, ESC [2J would clear
// the screen, ESC ]0;T BEL set the terminal's title, U+202E turn the rest of the line round.
TEST(ConvertProgram, TheProgressLineShowsNamesAsText) {
  struct Case {
    const char* what;
    std::string name, shown;
  } cases[] = {
      {"escape sequences", "x\x1b[2J\x1b]0;T\x07.csv", "x\\x1B[2J\\x1B]0;T\\x07.csv"},
      {"a right-to-left override", "run\xE2\x80\xAEvsc.csv", "run\\xE2\\x80\\xAEvsc.csv"},
      {"markup, shown as it is", "<h1>run<h1> & 7.csv", "<h1>run<h1> & 7.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string log = dir.file(c.name);
    std::filesystem::copy_file(kData + "/three_channels.csv", log);
    const std::string screen =
        onATerminal(shellQuoted(kConvert) + " --no-settings -o " + shellQuoted(dir.file("out")) +
                        " " + shellQuoted(log),
                    dir);
    EXPECT_NE(screen.find(c.shown + " ["), std::string::npos) << screen;
    EXPECT_EQ(screen.find('\x1b'), std::string::npos) << screen;
    EXPECT_EQ(screen.find('\x07'), std::string::npos) << screen;
    EXPECT_EQ(screen.find("\xE2\x80\xAE"), std::string::npos) << screen;
  }
}

// A time field beyond the writer's block size follows the time rule like any other.
TEST(ConvertProgram, AGiantTimeFieldIsStillATime) {
  TempDir dir;
  const std::string giant = "12:00:01.25" + std::string(600 << 10, '0');
  writeFile(dir.file("giant.csv"), "\"Time\",\"A\"\n12:00:00.000,1\n" + giant + ",2\nend\n");
  ProgramRun run = runConvert({"-q", "--no-settings", dir.file("giant.csv")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::string bytes = readFile(dir.file("giant.dif"));
  EXPECT_NE(bytes.find("BOT\r\n0,1.250\r\nV\r\n0,2\r\nV\r\n-1,0\r\nEOD\r\n"), std::string::npos);
  EXPECT_LT(bytes.size(), 10000u);
}

#ifndef QUORVEL_SANITIZED  // the sanitizers reserve terabytes of address space
// Memory follows the log's size whatever its shape: 16 Mi empty rows fit in the log's size
// plus a little; a log larger than all the memory converts, its rows written while it is
// read; and running out is reported, never an abort, and the batch goes on.
TEST(ConvertProgramLarge, MemoryIsBoundedByTheLogAndRunningOutIsReported) {
  TempDir dir;
  std::string empty = "\"Time\",\"A\"\n";
  empty.append(16 << 20, '\n');
  writeFile(dir.file("empty.csv"), empty + "end\n");
  // Address space: 1.2 x the log plus 64 MiB for the program, its libraries and buffers.
  const long limitKiB = (16 * 12 / 10 + 64) * 1024;
  ProgramRun bounded = runConvert({"-q", "--no-settings", dir.file("empty.csv")}, kConvert,
                                  "ulimit -v " + std::to_string(limitKiB) + "; exec ");
  EXPECT_EQ(bounded.exitCode, 0) << bounded.err;
  EXPECT_NE(readFile(dir.file("empty.dif")).find("VECTORS\r\n0,16777228\r\n"), std::string::npos);
  std::filesystem::remove(dir.file("empty.dif"));

  // A log larger than all the memory the converter may have: its rows are written while it is
  // read, so it converts all the same.
  // (The limit leaves room for the program, its libraries and 8 MiB of stack per thread.)
  std::string wide = "\"Time\",\"A\"\n" + repeated("12:00:00.000,0.98,3500,14.1\n", 4000000);
  writeFile(dir.file("wide.csv"), wide + "end\n");
  wide.clear();
  wide.shrink_to_fit();
  const uint64_t limit = 96u << 20;
  ASSERT_GT(std::filesystem::file_size(dir.file("wide.csv")), limit);
  const std::string tight = "ulimit -v " + std::to_string(limit >> 10) + "; exec ";
  ProgramRun streamed = runConvert({"-q", "--no-settings", dir.file("wide.csv")}, kConvert, tight);
  EXPECT_EQ(streamed.exitCode, 0) << streamed.err;
  EXPECT_NE(readFile(dir.file("wide.dif")).find("VECTORS\r\n0,4000012\r\n"), std::string::npos);
  std::filesystem::remove(dir.file("wide.dif"));

  // One row larger than that memory has to be held whole: reported, and the next log converted.
  std::string giant = "\"Time\",\"A\"\n12:00:00.000,";
  giant.append(limit, '7');
  writeFile(dir.file("giant.csv"), giant + "\nend\n");
  giant.clear();
  giant.shrink_to_fit();
  writeFile(dir.file("small.csv"), readFile(kData + "/three_channels.csv"));
  ProgramRun starved = runConvert(
      {"-q", "--no-settings", dir.file("giant.csv"), dir.file("small.csv")}, kConvert, tight);
  EXPECT_EQ(starved.exitCode, 1);
  EXPECT_EQ(starved.err, "quorvel-convert: " + dir.file("giant.csv") + ": not enough memory\n");
  EXPECT_TRUE(std::filesystem::exists(dir.file("small.dif")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("giant.dif")));
}
#endif

// Starts the converter on log with the library preload preloaded, its output thrown away;
// returns its process id.
pid_t startConvert(const std::string& log, const char* preload) {
  std::vector<std::string> args = {kConvert, "-q", "--no-settings", log};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Every signal as a fresh program gets it, whatever this test inherited (a background job
  // ignores SIGINT, and the converter rightly keeps what it is given).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  // The environment as it is, with preload before anything else (the sanitizers' runtime
  // then comes second, which they are told to accept).
  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable) {
    const std::string text = *variable;
    if (text.rfind("LD_PRELOAD=", 0) != 0 && text.rfind("ASAN_OPTIONS=", 0) != 0)
      variables.push_back(text);
  }
  variables.push_back(std::string("LD_PRELOAD=") + preload);
  const char* asan = std::getenv("ASAN_OPTIONS");
  variables.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                      "verify_asan_link_order=0");
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t child = -1;
  posix_spawn(&child, kConvert.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

#ifndef QUORVEL_SANITIZED  // LeakSanitizer needs a thread of its own at the end
// A user who may start no more processes (ulimit -u: a container's limit, a busy account)
// gets no thread beside the converter's own: the export is written on that one thread, the
// same bytes, never an abort.
TEST(ConvertProgram, NoThreadToBeHadMeansOneThread) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  writeFile(dir.file("log.csv"),
            "\"Time\",\"A\"\n" + repeated("12:00:00.000,0.98,3500,14.1\n", 300000) + "end\n");
  std::filesystem::permissions(dir.file("log.csv"), std::filesystem::perms::all);
  ASSERT_EQ(runConvert({"-q", "--no-settings", dir.file("log.csv")}).exitCode, 0);
  const std::string expected = readFile(dir.file("log.dif"));
  std::filesystem::remove(dir.file("log.dif"));
  // A copy the other user can reach: the build folder may lie in a folder only root may enter.
  std::filesystem::copy_file(kConvert, dir.file("quorvel-convert"));
  std::filesystem::permissions(
      dir.file("quorvel-convert"),
      std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
          std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
          std::filesystem::perms::others_exec);
  ProgramRun alone = runConvert({"--reuid=65534", "--regid=65534", "--clear-groups", "bash", "-c",
                                 "ulimit -u 1 && exec \"$0\" -q --no-settings \"$1\"",
                                 dir.file("quorvel-convert"), dir.file("log.csv")},
                                "setpriv");
  ASSERT_EQ(alone.exitCode, 0) << alone.err;
  EXPECT_TRUE(readFile(dir.file("log.dif")) == expected);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"log.csv", "log.dif", "quorvel-convert"}));
}
#endif

#ifndef QUORVEL_SANITIZED  // the sanitizers' own memory would be measured too
// Peak memory on the converter's way is a few runs of rows, whatever the shape of the log:
// at most 48 MiB plus the longest line (which has to be held whole), also where no row holds
// a time, where millions of rows are empty, or where the first time comes last.
TEST(ConvertProgramLarge, PeakMemoryIsBoundedForEveryShapeOfLog) {
  TempDir dir;
  const size_t giantLine = 64 << 20;
  const struct Shape {
    const char* name;
    std::function<std::string()> text;
    size_t longestLine;
    const char* vectors;
  } shapes[] = {
      {"usual",
       [] {
         return "\"Time\",\"A\"\n" + repeated("12:00:00.000,0.98,3500,14.1\n", 4000000) + "end\n";
       },
       40, "0,4000012"},
      {"no time anywhere",
       [] { return "\"Time\",\"A\"\n" + repeated("x,0.98,3500,14.1\n", 4000000) + "end\n"; }, 40,
       "0,4000012"},
      {"the first time last",
       [] {
         return "\"Time\",\"A\"\n" + repeated("none,0.98\n", 6000000) + "12:00:00.000,1\nend\n";
       },
       40, "0,6000013"},
      {"empty rows", [] { return "\"Time\",\"A\"\n" + std::string(16 << 20, '\n') + "end\n"; }, 40,
       "0,16777228"},
      {"a giant line",
       [&] {
         return "\"Time\",\"A\"\n12:00:00.000," + std::string(giantLine, '7') +
                "\n12:00:01.000,1\nend\n";
       },
       giantLine + 14, "0,14"},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    writeFile(dir.file("log.csv"), shape.text());
    // Measured by time(1): its child's peak is the converter's own, where a child of this
    // (larger) test process would be charged this process's peak too.
    ProgramRun run = runConvert(
        {"-f", "%M", "-o", dir.file("peak"), kConvert, "-q", "--no-settings", dir.file("log.csv")},
        "/usr/bin/time");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const long peakKiB = std::stol(readFile(dir.file("peak")));
    const long limitKiB = 48 * 1024 + static_cast<long>(shape.longestLine >> 10);
    EXPECT_LE(peakKiB, limitKiB);
    std::ifstream exported(dir.file("log.dif"), std::ios::binary);
    std::string head(64, '\0');
    exported.read(head.data(), 64);
    EXPECT_NE(head.find(std::string("VECTORS\r\n") + shape.vectors + "\r\n"), std::string::npos);
    std::filesystem::remove(dir.file("log.dif"));
    std::filesystem::remove(dir.file("peak"));
  }
}

// Memory that is enough stays enough with more: under every address-space limit from one
// far too small to one that is plenty, the converter either writes the one right export or
// says "not enough memory" and leaves the earlier one, and once a limit is enough every
// larger one is too. Under such a cap the converter starts no helper thread: each one's stack
// took 8 MiB, so that on a machine of four hardware threads a cap that let a second helper
// start (22 to 32 MiB) failed where 18 and 20 MiB had converted.
TEST(ConvertProgramLarge, MoreMemoryNeverTurnsSuccessIntoFailure) {
  TempDir dir;
  writeFile(dir.file("log.csv"),
            "\"Time\",\"A\"\n" + repeated("12:00:00.000,0.98,3500,14.1\n", 1000000) + "end\n");
  ASSERT_EQ(runConvert({"-q", "--no-settings", dir.file("log.csv")}).exitCode, 0);
  const std::string expected = readFile(dir.file("log.dif"));
  bool enoughBefore = false;
  for (long mib = 16; mib <= 128; mib += mib < 48 ? 2 : 16) {
    SCOPED_TRACE(std::to_string(mib) + " MiB");
    writeFile(dir.file("log.dif"), "earlier export");
    ProgramRun run = runConvert({"-q", "--no-settings", dir.file("log.csv")}, kConvert,
                                "ulimit -v " + std::to_string(mib << 10) + "; exec ");
    const bool enough = run.exitCode == 0;
    if (enough) {
      EXPECT_TRUE(readFile(dir.file("log.dif")) == expected);
    } else {
      EXPECT_FALSE(enoughBefore) << "failed with more memory than an earlier success had";
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_NE(run.err.find(": not enough memory\n"), std::string::npos) << run.err;
      EXPECT_EQ(readFile(dir.file("log.dif")), "earlier export");
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"log.csv", "log.dif"}));
    enoughBefore = enoughBefore || enough;
  }
  EXPECT_TRUE(enoughBefore);
}
#endif

// Kills the converter while it writes its export: it stops itself at its export's first write
// (tests/pause_at_export), and the signal is sent while it is stopped, then it goes on. False
// (with the status) when it ended without stopping.
bool killDuringExport(const std::string& log, int signal, int* status) {
  const pid_t child = startConvert(log, QUORVEL_PAUSE_AT_EXPORT);
  if (::waitpid(child, status, WUNTRACED) != child || !WIFSTOPPED(*status)) return false;
  ::kill(child, signal);
  ::kill(child, SIGCONT);
  ::waitpid(child, status, 0);
  return true;
}

// An interrupted export leaves nothing behind: every signal whose default action ends the
// program removes what was written (status 128 + signal in a shell), and even SIGKILL leaves
// nothing where the file system has unnamed temporaries, as this one has. Each signal gets a
// folder of its own, so that one leftover fails only its own case.
TEST(ConvertProgram, AnInterruptedExportLeavesNothingBehind) {
  std::string log = "\"Time\",\"A\",\"B\",\"C\"\n";
  for (int i = 0; i < 1000; ++i) log += "12:00:00.000,0.98,3500,14.1\n";
  log += "end\n";
  // SIGXCPU: a limit on CPU time (ulimit -t) running out; SIGPIPE: an output pipe closed.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                     SIGVTALRM, SIGPROF, SIGPOLL, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    writeFile(dir.file("big.csv"), log);
    writeFile(dir.file("big.dif"), "earlier export");
    int status = 0;
    ASSERT_TRUE(killDuringExport(dir.file("big.csv"), signal, &status))
        << "the converter ended without writing its export: " << status;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"big.csv", "big.dif"}));
    EXPECT_EQ(readFile(dir.file("big.dif")), "earlier export");
  }
}

// In the system's temporary folder (or any folder shared as it is) another user cannot take
// the export: a file planted under its name is not replaced, a folder link planted as the
// output folder is not followed; the rest of the run goes on.
TEST(ConvertProgram, WhatAnotherUserPlantsInASharedFolderTakesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "files owned by another user need root to make";
  constexpr uid_t kOther = quorvel::testing::kOtherUser;
  const quorvel::testing::SharedAndPrivateFolders folders;
  const std::string& sticky = folders.shared;
  const std::string& rootOnly = folders.rootOnly;
  ASSERT_TRUE(quorvel::testing::plantFile(sticky + "/secret.csv",
                                          readFile(kData + "/three_channels.csv"), 0, 0600));
  ASSERT_TRUE(quorvel::testing::plantFile(sticky + "/secret.dif", "planted", kOther, 0666));
  TempDir dir;
  const std::string log = copyOfLog(dir);

  ProgramRun planted = runConvert({"-q", "--no-settings", sticky + "/secret.csv", log});
  EXPECT_EQ(planted.exitCode, 1);
  EXPECT_EQ(planted.err, "quorvel-convert: " + sticky +
                             "/secret.dif: cannot create the export: a "
                             "file that another user put in a shared folder; not replaced\n");
  EXPECT_EQ(readFile(sticky + "/secret.dif"), "planted");
  EXPECT_TRUE(pathExists(dir.file("three_channels.dif")));  // the next log was converted

  std::filesystem::create_directory_symlink(rootOnly, sticky + "/out");
  ASSERT_EQ(::lchown((sticky + "/out").c_str(), kOther, kOther), 0);
  ProgramRun linked = runConvert({"-q", "--no-settings", "-o", sticky + "/out", log});
  EXPECT_EQ(linked.exitCode, 1);
  EXPECT_EQ(linked.err, "quorvel-convert: " + sticky +
                            "/out: cannot create the folder: a link "
                            "that another user could have placed; not followed\n");
  EXPECT_TRUE(std::filesystem::is_empty(rootOnly));
}

// A limit on file size (ulimit -f) ends nothing: the write past it fails as "the file is too
// large", its temporary goes, the earlier export stays and the next log is converted.
TEST(ConvertProgram, AFileSizeLimitFailsOneExportOnly) {
  TempDir dir;
  writeFile(dir.file("big.csv"),
            "\"Time\",\"A\"\n" + repeated("12:00:00.000,0.98\n", 200000) + "end\n");
  writeFile(dir.file("big.dif"), "earlier export");
  const std::string small = copyOfLog(dir);
  // 1,000 blocks of 512 bytes: the small export fits, the big one does not.
  ProgramRun run =
      runConvert({"-q", "--no-settings", dir.file("big.csv"), small}, kConvert, "ulimit -f 1000; ");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.err, "quorvel-convert: " + dir.file("big.dif") +
                         ": cannot write the export: the file is too large\n");
  EXPECT_EQ(readFile(dir.file("big.dif")), "earlier export");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"big.csv", "big.dif", "three_channels.csv",
                                                     "three_channels.dif"}));
  TempDir unlimited;
  ASSERT_EQ(runConvert({"-q", "--no-settings", "-o", unlimited.path(), small}).exitCode, 0);
  EXPECT_TRUE(readFile(dir.file("three_channels.dif")) ==
              readFile(unlimited.file("three_channels.dif")));
}

}  // namespace
}  // namespace quorvel
