/*
 * Tests the settings file mostly through real files in temporary folders: bytes are put on disk, a
 * SettingsFile opens them, a group is selected, values are read or written, and the bytes left
 * after close are compared. The order matters, because reads and writes work in the group selected
 * last and the disk changes at close, not at writeText. The rewrite helper carries that cycle for
 * the tests of layout and encoding. The later tests cover who may save: two objects or processes
 * on one file, files that cannot be read or written, and the size bound, where a refused save must
 * leave the earlier bytes as they were.
 */
#include "settings_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#ifndef _WIN32
#include <sys/wait.h>
#endif
#ifndef _WIN32
#include <unistd.h>
#endif

#include "../tests/test_support.h"

namespace quorvel {
namespace {

using quorvel::testing::readFile;
using quorvel::testing::TempDir;
using quorvel::testing::writeFile;

// The UTF-8 byte order mark, U+FEFF. It is a std::string so that + can join it to the literals in
// the expected texts.
const std::string kMark = "\xEF\xBB\xBF";

// Opens content as a settings file, lets edit change it, closes it and gives the file after.
std::string rewrite(const std::string& content, const std::function<void(SettingsFile&)>& edit) {
  // Declared before settings, so destroyed after it: the file is released before its folder object
  // goes.
  TempDir dir;
  std::string path = dir.file("s.ini");
  writeFile(path, content);
  SettingsFile settings;
  settings.open(path);
  edit(settings);
  // Closed here and not left to the destructor: the return value is read before the locals are
  // destroyed, so without this line it would hold the bytes from before the rewrite.
  EXPECT_TRUE(settings.close());
  return readFile(path);
}

// The input mixes LF, CR LF and CR CR LF line ends and has no line end after its last line. The
// blank line makes no entry, so the entries begin: 0 top, 1 g1, 2 key, 3 the comment, 4 bare key.
TEST(SettingsFile, ReadsTheLineKinds) {
  TempDir dir;
  writeFile(dir.file("s.ini"),
            "top = 1\n"
            "[g1]\r\n"
            "  key\t =  \tvalue with = and ; inside \t\r\r\n"
            "\t; a comment\n"
            "   \t  \n"
            "bare key  \n"
            "[g 2 ]trailing\n"
            "[open group\n"
            "k=v");
  SettingsFile settings;
  ASSERT_TRUE(settings.open(dir.file("s.ini")));
  ASSERT_TRUE(settings.selectGroup("G1"));
  // The stored value keeps its trailing blanks; readText trims them.
  EXPECT_EQ(settings.entries()[2].value, "value with = and ; inside \t");
  EXPECT_EQ(settings.readText("KEY", "d"), "value with = and ; inside");
  // A line without "=" is a key with an empty value. The result is "" and not "d", which tells a
  // key that is there from one that is missing.
  EXPECT_EQ(settings.readText("bare key", "d"), "");
  EXPECT_EQ(settings.readText("a comment", "d"), "d");
  EXPECT_EQ(settings.readText("top", "d"), "d");  // keys before any group belong to none
  EXPECT_TRUE(settings.selectGroup("g 2 "));
  EXPECT_FALSE(settings.selectGroup("g 2"));  // group names are not trimmed
  EXPECT_TRUE(settings.selectGroup("open group"));
  EXPECT_EQ(settings.readText("k", "d"), "v");
  EXPECT_EQ(settings.entries()[3].text, "a comment");
}

TEST(SettingsFile, ReadIntegerRules) {
  // Reading stops at the first character that does not fit: "0x1F" gives the 0 before the x,
  // "12abc" gives 12, and "- 7" gives 0 because a blank follows the sign. The lowest value is
  // written as -2147483647 - 1 because 2147483648 alone does not fit a 32-bit int.
  const std::pair<const char*, int32_t> cases[] = {
      {"", 0},
      {"0x1F", 0},
      {"12abc", 12},
      {" \t-5", -5},
      {"+7", 7},
      {"- 7", 0},
      {"abc", 0},
      {"2147483647", 2147483647},
      {"99999999999", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-99999999999", -2147483647 - 1},
  };
  for (const auto& [value, expected] : cases) {
    TempDir dir;
    writeFile(dir.file("s.ini"), std::string("[g]\nk = ") + value + "\n");
    SettingsFile settings;
    settings.open(dir.file("s.ini"));
    settings.selectGroup("g");
    // The default 99 is none of the expected results, so a key that is there but has no digits
    // must give 0 and cannot pass by falling back.
    EXPECT_EQ(settings.readInteger("k", 99), expected) << value;
    EXPECT_EQ(settings.readInteger("missing", 99), 99);
  }
}

TEST(SettingsFile, MissingGroupReadsDefaultsAndFirstWriteCreatesIt) {
  std::string after = rewrite("[a]\nx = 1\n", [](SettingsFile& s) {
    EXPECT_FALSE(s.selectGroup("b"));
    // x exists in [a], but a selected group that is missing does not fall back to another one.
    EXPECT_EQ(s.readText("x", "default"), "default");
    s.writeText("y", "2");
    s.writeInteger("z", -3);
  });
  // The mark stands on a line of its own, and the second group gets an empty line before it. Both
  // new keys land in one [b]: the first write creates the group and the second finds it.
  EXPECT_EQ(after, kMark + "\r\n[a]\r\nx = 1\r\n\r\n[b]\r\ny = 2\r\nz = -3\r\n");
}

TEST(SettingsFile, OnlyTheFirstGroupAndKeyOfANameAreUsed) {
  std::string after = rewrite("[g]\nk = 1\nK = 2\n[G]\nk = 3\n", [](SettingsFile& s) {
    s.selectGroup("g");
    EXPECT_EQ(s.readInteger("k", 0), 1);
    s.writeInteger("k", 9);
    s.writeText("new", "n");
  });
  // The new key goes after K, the last entry of the first [g], and not to the end of the file. The
  // second key and the second group of the same name are kept as they were, not merged or dropped.
  EXPECT_EQ(after, kMark + "\r\n[g]\r\nk = 9\r\nK = 2\r\nnew = n\r\n\r\n[G]\r\nk = 3\r\n");
}

TEST(SettingsFile, RewriteLayout) {
  // Comments get "; ", a line without "=" gets " = ", empty lines and spacing go, order stays.
  std::string after =
      rewrite(";no space\n;  two spaces\nkeyless\n\n\n[x]\n  a=1\n", [](SettingsFile& s) {
        s.selectGroup("x");
        s.writeText("A", "1");
      });
  // A blank after the semicolon is not doubled: two come back as two. [x] is the first group, so
  // no empty line is put before it, even though a key precedes it.
  EXPECT_EQ(after, kMark + "\r\n; no space\r\n;  two spaces\r\nkeyless = \r\n[x]\r\nA = 1\r\n");
}

TEST(SettingsFile, Encodings) {
  struct Case {
    const char* what;
    std::string before;
    std::string name;   // what readText gives for [g] n
    std::string after;  // the rewrite after writing [g] w = 1
  };
  // A lone E9, or D6 followed by "l", is not well-formed UTF-8, so those files are read as ISO
  // 8859-1 and E9 becomes C3 A9. After a mark there is no such fallback: FF becomes U+FFFD and is
  // saved that way. Literals are split before "b" because a hex escape would take that letter as
  // another digit, and the NUL is added as a std::string because a plain literal would end there.
  const Case cases[] = {
      {"ISO 8859-1 without the mark", "[g]\nn = Caf\xE9\n", "Caf\xC3\xA9",
       kMark + "\r\n[g]\r\nn = Caf\xC3\xA9\r\nw = 1\r\n"},
      {"UTF-8 after the mark", kMark + "[g]\nn = Caf\xC3\xA9\n", "Caf\xC3\xA9",
       kMark + "\r\n[g]\r\nn = Caf\xC3\xA9\r\nw = 1\r\n"},
      {"UTF-8 without the mark, as an editor saves it", "[g]\nn = \xC3\x96l\n", "\xC3\x96l",
       kMark + "\r\n[g]\r\nn = \xC3\x96l\r\nw = 1\r\n"},
      {"ISO 8859-1 that happens to pair up as UTF-8 nowhere", "[g]\nn = \xD6l \xFC\n",
       "\xC3\x96l \xC3\xBC", kMark + "\r\n[g]\r\nn = \xC3\x96l \xC3\xBC\r\nw = 1\r\n"},
      {"pure ASCII without the mark", "[g]\nn = Oil\n", "Oil",
       kMark + "\r\n[g]\r\nn = Oil\r\nw = 1\r\n"},
      {"invalid UTF-8 after the mark",
       kMark + "[g]\nn = a\xFF"
               "b\n",
       "a\xEF\xBF\xBD"
       "b",
       kMark + "\r\n[g]\r\nn = a\xEF\xBF\xBD"
               "b\r\nw = 1\r\n"},
      {"a NUL is an ordinary character", kMark + "[g]\nn = a" + std::string(1, '\0') + "b\n",
       "a" + std::string(1, '\0') + "b",
       kMark + "\r\n[g]\r\nn = a" + std::string(1, '\0') + "b\r\nw = 1\r\n"},
      {"zero bytes: no mark", "", "", "[g]\r\nw = 1\r\n"},
      {"only the mark: mark kept", kMark, "", kMark + "\r\n[g]\r\nw = 1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string after = rewrite(c.before, [&](SettingsFile& s) {
      s.selectGroup("g");
      EXPECT_EQ(s.readText("n", ""), c.name);
      s.writeInteger("w", 1);
    });
    EXPECT_EQ(after, c.after);
  }
}

TEST(SettingsFile, NothingWrittenWithoutAWrite) {
  TempDir dir;
  // A rewrite would add the mark, turn "k=1" into "k = 1" and drop the empty line, so equal bytes
  // at the end show that none took place.
  std::string content = "[g]\nk=1\n\n";
  writeFile(dir.file("s.ini"), content);
  SettingsFile settings;
  settings.open(dir.file("s.ini"));
  settings.selectGroup("g");
  settings.readInteger("k", 0);
  EXPECT_TRUE(settings.close());
  EXPECT_EQ(readFile(dir.file("s.ini")), content);

  SettingsFile absent;
  absent.open(dir.file("none.ini"));
  EXPECT_TRUE(absent.close());
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.ini")));
}

TEST(SettingsFile, AbsentFileIsCreatedWithTheMark) {
  TempDir dir;
  SettingsFile settings;
  // False means that no existing file was read, not that saving is impossible: the hold is kAbsent
  // and the close below creates the file.
  EXPECT_FALSE(settings.open(dir.file("new.ini")));
  EXPECT_EQ(settings.hold(), SettingsHold::kAbsent);
  settings.selectGroup("g");
  settings.writeText("k", "v");
  EXPECT_TRUE(settings.close());
  EXPECT_EQ(readFile(dir.file("new.ini")), kMark + "\r\n[g]\r\nk = v\r\n");
}

// A value is one line in the file, whatever it is given.
TEST(SettingsFile, ValuesNeverBreakTheirLine) {
  SettingsFile settings;
  // Zero bytes load as a file without the mark, so the rendered text starts directly with the
  // group. No path is involved.
  settings.load("");
  settings.selectGroup("Channel1");
  settings.writeText("Name", "Oil\nTemp");
  // The length 6 is needed to get past the NUL: a, CR, LF, b, NUL, c. CR and LF become one space
  // each, which gives the two spaces in "a  b c".
  settings.writeText("Unit", std::string("a\r\nb\0c", 6));
  settings.writeText("Name", "again\r");
  EXPECT_EQ(settings.render(), "[Channel1]\r\nName = again \r\nUnit = a  b c\r\n");
}

// The folder of a settings file that does not exist yet (a per-user folder on first use) is
// made only by a save that writes something.
TEST(SettingsFile, MissingFoldersAreMadeOnlyWhenSaving) {
  TempDir dir;
  const std::string path = dir.file("config/quorvel/quorvel.ini");
  SettingsFile unchanged;
  EXPECT_FALSE(unchanged.open(path));
  EXPECT_TRUE(unchanged.close());
  // Opening for writing must not make the folders. On POSIX it locks the nearest folder that
  // exists, here the temporary one itself.
  EXPECT_TRUE(dir.entries().empty());

  SettingsFile saved;
  // Opens for writing because the close above released its hold; a hold still in place would make
  // this copy read-only.
  EXPECT_FALSE(saved.open(path));
  saved.selectGroup("Channel1");
  saved.writeInteger("Enabled", 1);
  std::string err;
  EXPECT_TRUE(saved.close(&err)) << err;
  EXPECT_EQ(readFile(path), kMark + "\r\n[Channel1]\r\nEnabled = 1\r\n");
}

TEST(SettingsFile, ReadOnlyOpenNeverWrites) {
  TempDir dir;
  writeFile(dir.file("s.ini"), "[g]\nk=1\n");
  SettingsFile settings;
  ASSERT_TRUE(settings.open(dir.file("s.ini"), /*forWriting=*/false));
  settings.selectGroup("g");
  settings.writeText("k", "2");
  settings.close();
  // The spacing "k=1" would not survive a rewrite, so this also rules out one that saved the old
  // value.
  EXPECT_EQ(readFile(dir.file("s.ini")), "[g]\nk=1\n");

  SettingsFile absent;
  absent.open(dir.file("none.ini"), /*forWriting=*/false);
  absent.selectGroup("g");
  absent.writeText("k", "2");
  absent.close();
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.ini")));
}

TEST(SettingsFile, SecondCopyWhileHeldLoadsReadOnlyAndDoesNotSave) {
  TempDir dir;
  std::string path = dir.file("s.ini");
  writeFile(path, "[g]\nk = first\n");
  // Two objects in one process already exclude each other; the test with fork below covers two
  // processes.
  SettingsFile first, second;
  first.open(path);
  EXPECT_EQ(first.hold(), SettingsHold::kReadWrite);
  ASSERT_TRUE(second.open(path));
  EXPECT_EQ(second.hold(), SettingsHold::kReadOnly);
  second.selectGroup("g");
  EXPECT_EQ(second.readText("k", ""), "first");
  second.writeText("k", "second");
  // Closing the second copy must neither write nor disturb the first one's hold, which still has
  // to save below.
  second.close();
  EXPECT_EQ(readFile(path), "[g]\nk = first\n");
  first.selectGroup("g");
  first.writeText("k", "mine");
  EXPECT_TRUE(first.close());
  EXPECT_EQ(readFile(path), kMark + "\r\n[g]\r\nk = mine\r\n");
}

#ifndef _WIN32  // POSIX only: AFailingRewriteLeavesTheFileWhole
TEST(SettingsFile, AFailingRewriteLeavesTheFileWhole) {
  TempDir dir;
  std::string path = dir.file("s.ini");
  const std::string before = "[g]\nk=1\n";
  writeFile(path, before);
  // The value of 4096 bytes passes the limit of 1024 but is far below kMostSettingsBytes, so the
  // failure comes from the system while writing and not from the check of the settings' own bound.
  int failedAsExpected = quorvel::testing::runWithFileSizeLimit(1024, [&] {
    SettingsFile settings;
    settings.open(path);
    settings.selectGroup("g");
    settings.writeText("k", std::string(4096, 'v'));  // more than the file may grow to
    std::string err;
    // The condition groups as (close failed and the message matches) ? 0 : 1, so 0 stands for the
    // expected failure.
    return !settings.close(&err) && err == "the file is too large" ? 0 : 1;
  });
  EXPECT_EQ(failedAsExpected, 0);
  EXPECT_EQ(readFile(path), before);
  // No partly written file may stay behind beside the settings file.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"s.ini"});
}
#endif

#ifndef _WIN32  // POSIX only: ACopyInAnotherProcessHoldsTheFile
TEST(SettingsFile, ACopyInAnotherProcessHoldsTheFile) {
  TempDir dir;
  std::string path = dir.file("s.ini");
  writeFile(path, "[g]\nk = first\n");
  // Two pipes keep the processes in step: on ready the child reports that it has opened the file,
  // on done the parent lets it go.
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t child = ::fork();
  // The child leaves through _exit, so the destructors of its copies of the parent's objects, dir
  // among them, do not run.
  if (child == 0) {
    SettingsFile first;
    first.open(path);
    char byte = first.hold() == SettingsHold::kReadWrite ? 'y' : 'n';
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(done[0], &byte, 1);  // hold the file until the parent is finished
    ::_exit(0);
  }
  char byte = 0;
  // Blocks until the child has tried for the hold. Without this wait the parent could open first
  // and take the hold itself.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'y');
  SettingsFile second;
  second.open(path);
  EXPECT_EQ(second.hold(), SettingsHold::kReadOnly);
  EXPECT_EQ(second.openError(), "held by another program");
  second.selectGroup("g");
  second.writeText("k", "second");
  second.close();
  (void)!::write(done[1], "x", 1);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(readFile(path), "[g]\nk = first\n");
}
#endif

TEST(SettingsFile, UnreadableFileIsNeverReplaced) {
  TempDir dir;
  std::string path = dir.file("s.ini");
  // A folder at the path cannot be read as a file by any user, while permission bits would not
  // stop root.
  std::filesystem::create_directory(path);
  writeFile(path + "/inside", "keep");
  SettingsFile settings;
  EXPECT_FALSE(settings.open(path));
  EXPECT_EQ(settings.hold(), SettingsHold::kUnreadable);
  EXPECT_EQ(settings.openError(), "is a folder");
  settings.selectGroup("g");
  settings.writeText("k", "v");
  settings.close();
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(readFile(path + "/inside"), "keep");
}

// A file far larger than any settings file is not read into memory, whatever size it
// reports: it counts as unreadable (and is never replaced); one at the limit is read.
TEST(SettingsFile, AFileBeyondTheBoundIsNotReadAndNeverReplaced) {
  struct Case {
    const char* what;
    uint64_t size;  // made sparse: no disk space, and no time to write it
    bool read;
  } cases[] = {{"at the bound (read; its rewrite would pass it)", kMostSettingsBytes, true},
               {"one byte beyond", kMostSettingsBytes + 1, false},
               {"a terabyte, far beyond memory", uint64_t{1} << 40, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.file("s.ini");
    // These 23 bytes are then extended with zero bytes to the size of the case, so the real entry
    // stays at the start and shows whether the file was read.
    writeFile(path, "[Channel1]\nName = Kept\n");
    std::error_code error;
    std::filesystem::resize_file(path, c.size, error);
    if (error) {  // no sparse files here (Wine's): the cases that fit still run
      std::printf("not tried here: a file of %llu bytes\n",
                  static_cast<unsigned long long>(c.size));
      continue;
    }
    SettingsFile settings;
    EXPECT_EQ(settings.open(path), c.read);
    settings.selectGroup("Channel1");
    EXPECT_EQ(settings.readText("Name", "default"), c.read ? "Kept" : "default");
    if (!c.read) {
      EXPECT_EQ(settings.hold(), SettingsHold::kUnreadable);
      EXPECT_EQ(settings.openError(), "too large to read (over 1048576 bytes)");
    }
    settings.writeText("Name", "New");
    // The save fails in every case, for two reasons: at the bound the file was read, but the mark
    // and the CR LF line ends push its rewrite past the limit; the larger ones are unreadable and
    // may not be replaced.
    EXPECT_FALSE(settings.close());
    EXPECT_EQ(std::filesystem::file_size(path), c.size);  // kept as it was
  }
}

// The writer keeps the reader's bound: a rewrite that the next start would refuse to read is
// not written, the earlier file stays whole and the failure says why; one just within is.
TEST(SettingsFile, ARewriteBeyondTheBoundIsNotWritten) {
  const std::string header = kMark + "\r\n[g]\r\nk = ";
  // The header takes 14 bytes (mark 3, line end 2, "[g]" 3, line end 2, "k = " 4) and the last
  // line end 2, which leaves 1048576 - 16 = 1048560 for the value. A change to the layout of a
  // rewrite changes this sum.
  const size_t fits = kMostSettingsBytes - header.size() - 2;  // the value's line end
  struct Case {
    const char* what;
    size_t valueBytes;
    bool written;
  } cases[] = {{"exactly at the bound", fits, true}, {"one byte beyond", fits + 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.file("s.ini");
    writeFile(path, "[g]\nk = earlier\n");
    SettingsFile settings;
    ASSERT_TRUE(settings.open(path));
    settings.selectGroup("g");
    settings.writeText("k", std::string(c.valueBytes, 'x'));
    std::string err;
    EXPECT_EQ(settings.close(&err), c.written) << err;
    if (c.written) {
      EXPECT_EQ(std::filesystem::file_size(path), kMostSettingsBytes);
      SettingsFile again;
      // Reading the file back shows that writer and reader agree on the bound itself, not just
      // near it.
      EXPECT_TRUE(again.open(path, /*forWriting=*/false));
    } else {
      EXPECT_EQ(err,
                "the settings would take over 1048576 bytes, more than can be read again; the "
                "earlier file is kept");
      EXPECT_EQ(readFile(path), "[g]\nk = earlier\n");
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"s.ini"});
  }
}

#ifndef _WIN32  // POSIX only: LinkKeptTargetRewrittenModeKept
TEST(SettingsFile, LinkKeptTargetRewrittenModeKept) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("real"));
  std::string target = dir.file("real/s.ini");
  writeFile(target, "[g]\nk=1\n");
  ::chmod(target.c_str(), 0640);
  // The link's target is relative to the folder that holds the link, not to the working directory.
  std::filesystem::create_symlink("real/s.ini", dir.file("link.ini"));
  SettingsFile settings;
  settings.open(dir.file("link.ini"));
  settings.selectGroup("g");
  settings.writeText("k", "2");
  EXPECT_TRUE(settings.close());
  // A rewrite renamed over the link's own path would have put a plain file in its place, so the
  // path must be resolved first.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.ini")));
  EXPECT_EQ(readFile(target), kMark + "\r\n[g]\r\nk = 2\r\n");
  struct stat info;
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mask drops the file type from st_mode. 0640 is not what the usual umask of 022 gives a new
  // file (0644), so a replacement that did not copy the mode would show.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.ini", "real"}));
}
#endif

#ifndef _WIN32  // POSIX only: permission bits
// A settings file that may not be written (also not by root, through its mode) is read, and
// a save is reported as not done.
TEST(SettingsFileHold, AReadOnlyFileIsReadAndTheSaveReportsFailure) {
  TempDir dir;
  const std::string path = dir.file("quorvel.ini");
  writeFile(path, "[Channel1]\nName = kept\n");
  // 0444 has none of the write bits 0222, which is what the opening code tests; it does not rely
  // on the system refusing, since root would be let through.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  SettingsFile settings;
  EXPECT_TRUE(settings.open(path));
  EXPECT_EQ(settings.hold(), SettingsHold::kReadOnly);
  settings.selectGroup("Channel1");
  EXPECT_EQ(settings.readText("Name", ""), "kept");
  settings.writeText("Name", "changed");
  std::string err;
  EXPECT_FALSE(settings.close(&err));
  // The reason is found at open and kept until close, where the unsaved change makes it matter.
  EXPECT_EQ(err, "the file is read-only");
  EXPECT_EQ(readFile(path), "[Channel1]\nName = kept\n");
}
#endif

// Two windows started while no settings file exists: the first holds the place, the second
// reads only and reports that it did not save.
TEST(SettingsFileHold, ASecondCopyDoesNotSaveOverTheFirstWhenNoFileExisted) {
  TempDir dir;
  const std::string path = dir.file("quorvel.ini");
  SettingsFile first, second;
  EXPECT_FALSE(first.open(path));
  // kAbsent still includes a claim: on POSIX the first copy holds a lock on the folder, which is
  // what the second one runs into.
  EXPECT_EQ(first.hold(), SettingsHold::kAbsent);
  EXPECT_FALSE(second.open(path));
  EXPECT_EQ(second.hold(), SettingsHold::kReadOnly);
  EXPECT_EQ(second.openError(), "held by another program");

  first.selectGroup("Channel1");
  first.writeText("Name", "first");
  second.selectGroup("Channel1");
  second.writeText("Name", "second");
  std::string err;
  EXPECT_TRUE(first.close(&err)) << err;
  // By now the first copy has created the file and let go of it. The second still may not save,
  // because its hold was settled at open; saving would overwrite "first".
  EXPECT_FALSE(second.close(&err));
  EXPECT_EQ(err, "held by another program");
  EXPECT_NE(readFile(path).find("Name = first"), std::string::npos);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"quorvel.ini"});
}

}  // namespace
}  // namespace quorvel
