#include "atomic_output_file.h"
#include "commit_gate.h"
#include "error_text.h"
#include "file_identity.h"
#include "file_layer_seams.h"
#include "folders.h"
#include "input_file.h"
#include "interrupts.h"
#include "program_environment.h"
#include "settings_hold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#ifndef _WIN32
#include <sys/file.h>
#endif

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#include <windows.h>  // the console's interrupt events
#endif

#include "../tests/test_support.h"

namespace quorvel {
namespace {

using quorvel::testing::readFile;
using quorvel::testing::TempDir;
using quorvel::testing::writeFile;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// The file layer's seams, set for one scope and put back at its end.
class Seams {
 public:
  explicit Seams(FileLayerSeams seams) { fileLayerSeams() = std::move(seams); }
  ~Seams() { fileLayerSeams() = FileLayerSeams(); }
  Seams(const Seams&) = delete;
  Seams& operator=(const Seams&) = delete;
};

FileLayerSeams namedTemporaries(bool named) {
  FileLayerSeams seams;
  seams.namedTemporaries = named;
  return seams;
}

// Both kinds of temporary: unnamed where the file system offers them (POSIX), and named, as
// elsewhere; on Windows both rounds use the named ones it always has.
constexpr bool kTemporaryKinds[] = {false, true};

#ifdef _WIN32
// The folder of a Windows death test, whose child runs the test again from its start: the
// parent makes it, with "earlier export" in run.dif, and names it in the environment under
// variable; the child finds it there instead of making one of its own.
class DeathTestFolder {
 public:
  explicit DeathTestFolder(const char* variable) : variable_(variable) {
    const char* inherited = std::getenv(variable);
    if (inherited && *inherited) {
      path_ = inherited;
      return;
    }
    own_ = std::make_unique<TempDir>();
    path_ = own_->path();
    writeFile(path_ + "/run.dif", "earlier export");
    ::_putenv_s(variable, path_.c_str());
  }
  ~DeathTestFolder() {
    if (own_) ::_putenv_s(variable_, "");
  }
  DeathTestFolder(const DeathTestFolder&) = delete;
  DeathTestFolder& operator=(const DeathTestFolder&) = delete;

  const std::string& path() const { return path_; }
  // How many entries the folder holds.
  std::ptrdiff_t entries() const {
    return std::distance(std::filesystem::directory_iterator(path_),
                         std::filesystem::directory_iterator());
  }

 private:
  const char* variable_;
  std::unique_ptr<TempDir> own_;
  std::string path_;
};
#endif

#ifndef _WIN32  // POSIX only: FailuresComeWithTheirReason
TEST(OpenLog, FailuresComeWithTheirReason) {
  TempDir dir;
  InputFile file;
  std::string err;
  EXPECT_FALSE(openLog(dir.file("missing.csv"), &file, &err));
  EXPECT_EQ(err, "not found");
  EXPECT_FALSE(openLog(dir.path(), &file, &err));
  EXPECT_EQ(err, "is a folder");
  writeFile(dir.file("plain"), "x");
  EXPECT_FALSE(openLog(dir.file("plain/log.csv"), &file, &err));
  EXPECT_EQ(err, "a part of the path is not a folder");
}
#endif

#ifndef _WIN32  // POSIX only: ALogHeldByAnotherProgramIsRefused
TEST(OpenLog, ALogHeldByAnotherProgramIsRefused) {
  TempDir dir;
  std::string path = dir.file("log.csv");
  writeFile(path, "\"T\"\n");
  int other = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  InputFile file;
  std::string err;
  EXPECT_FALSE(openLog(path, &file, &err));
  EXPECT_EQ(err, "held by another program");
  ::close(other);
  EXPECT_TRUE(openLog(path, &file, &err)) << err;
}
#endif

#ifndef _WIN32  // POSIX only: AFailingWriteLeavesTheOldFileWhole
TEST(ReplaceFile, AFailingWriteLeavesTheOldFileWhole) {
  TempDir dir;
  std::string path = dir.file("s.ini");
  writeFile(path, "old content\n");
  int failedAsExpected = quorvel::testing::runWithFileSizeLimit(4096, [&] {
    std::string err;
    bool ok = replaceFile(path, std::string(100000, 'n'), &err);
    return !ok && err == "the file is too large" ? 0 : 1;
  });
  EXPECT_EQ(failedAsExpected, 0);
  EXPECT_EQ(readFile(path), "old content\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"s.ini"});  // no temporary left behind
}
#endif

TEST(ReplaceFile, ReplacesWholeAndLeavesNoTemporary) {
  TempDir dir;
  std::string path = dir.file("f");
  writeFile(path, std::string(5000, 'x'));
  std::string err;
  ASSERT_TRUE(replaceFile(path, "short", &err)) << err;
  EXPECT_EQ(readFile(path), "short");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"f"});
}

TEST(ReplaceFile, MissingFolderIsReported) {
  TempDir dir;
  std::string err;
  EXPECT_FALSE(replaceFile(dir.file("gone/f"), "x", &err));
  EXPECT_EQ(err, "not found");
}

#ifndef _WIN32  // POSIX only: ALogTruncatedOrDeletedWhileHeldReadsWhatIsThere
TEST(OpenLog, ALogTruncatedOrDeletedWhileHeldReadsWhatIsThere) {
  TempDir dir;
  std::string path = dir.file("log.csv");
  std::string content = "\"T\",\"A\"\n" + std::string(3 << 20, 'x') + "\n1,2\nz\n";
  writeFile(path, content);

  InputFile truncated;
  std::string err;
  ASSERT_TRUE(openLog(path, &truncated, &err)) << err;
  std::string block(1 << 20, '\0');
  size_t got = 0;
  ASSERT_TRUE(truncated.read(block.data(), block.size(), &got, &err));
  EXPECT_EQ(got, block.size());
  std::filesystem::resize_file(path, 100);  // another program cuts it short meanwhile
  ASSERT_TRUE(truncated.read(block.data(), block.size(), &got, &err));
  EXPECT_EQ(got, 0u);
  truncated.close();

  writeFile(path, content);
  InputFile deleted;
  ASSERT_TRUE(openLog(path, &deleted, &err)) << err;
  std::filesystem::remove(path);
  std::string read;
  ASSERT_TRUE(deleted.readAll(&read, 8 << 20, &err)) << err;
  EXPECT_EQ(read, content);
}
#endif

#ifndef _WIN32  // POSIX only: AFolderThatVanishesFailsTheCommit
TEST(AtomicOutputFile, AFolderThatVanishesFailsTheCommit) {
  TempDir dir;
  std::string folder = dir.file("out");
  std::filesystem::create_directory(folder);
  AtomicOutputFile file;
  std::string err;
  ASSERT_TRUE(file.create(folder + "/log.dif", &err)) << err;
  ASSERT_TRUE(file.write("data", 4, &err)) << err;
  std::filesystem::remove_all(folder);
  EXPECT_FALSE(file.commit(&err));
  EXPECT_EQ(err, "not found");
  EXPECT_TRUE(dir.entries().empty());
}
#endif

#ifndef _WIN32  // POSIX only: SameFileThroughALink
TEST(FileSystem, SameFileThroughALink) {
  TempDir dir;
  writeFile(dir.file("a"), "x");
  std::filesystem::create_symlink("a", dir.file("b"));
  EXPECT_TRUE(isSameFile(dir.file("a"), dir.file("b")));
  EXPECT_FALSE(isSameFile(dir.file("a"), dir.file("missing")));
}
#endif

#ifndef _WIN32  // POSIX only: ProgramPathIsThisTestBinary
TEST(FileSystem, ProgramPathIsThisTestBinary) {
  std::string path, err;
  ASSERT_TRUE(programPath(&path, &err)) << err;
  EXPECT_NE(path.find("quorvel_platform_tests"), std::string::npos) << path;
}
#endif

#ifndef _WIN32  // POSIX only: TheAddressSpaceCapIsSeen
// ulimit -v caps the address space: seen in a child given a cap, and not where there is none.
TEST(FileSystem, TheAddressSpaceCapIsSeen) {
  struct rlimit now = {};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &now), 0);
  if (now.rlim_cur == RLIM_INFINITY) {
    EXPECT_FALSE(addressSpaceIsLimited());
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit capped = now;
    capped.rlim_cur = std::min<rlim_t>(now.rlim_max, rlim_t{64} << 30);
    _exit(::setrlimit(RLIMIT_AS, &capped) == 0 && addressSpaceIsLimited() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
#endif

#ifndef _WIN32  // POSIX only: FifosAndDevicesAreRefusedWithoutWaiting
// A FIFO would block the open (or the read) forever; a device never ends.
TEST(OpenLog, FifosAndDevicesAreRefusedWithoutWaiting) {
  TempDir dir;
  std::string fifo = dir.file("pipe.csv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    InputFile file;
    std::string err;
    EXPECT_FALSE(openLog(path, &file, &err));
    EXPECT_EQ(err, "not a regular file");
    for (bool forWriting : {true, false}) {
      err.clear();
      EXPECT_EQ(openSettingsFile(path, forWriting, &file, &err), SettingsHold::kUnreadable);
      EXPECT_EQ(err, "not a regular file");
      EXPECT_FALSE(file.isOpen());
    }
  }
}

TEST(Locks, OnlyWouldBlockMeansHeld) {
  const struct {
    int error;
    LockOutcome outcome;
  } cases[] = {{EWOULDBLOCK, LockOutcome::kHeld},
               {EBADF, LockOutcome::kUnsupported},
               {ENOLCK, LockOutcome::kUnsupported},
               {EOPNOTSUPP, LockOutcome::kUnsupported},
               {EINVAL, LockOutcome::kUnsupported}};
  for (const auto& c : cases) EXPECT_EQ(lockOutcomeForError(c.error), c.outcome) << c.error;
}
#endif

// The temporary's name must not grow with the destination's: a name of 255 bytes is legal.
TEST(AtomicOutputFile, LongestLegalNamesCanBeWritten) {
  TempDir dir;
  for (size_t length : {200u, 248u, 255u}) {
    std::string path = dir.file(std::string(length - 4, 'n') + ".dif");
    std::string err;
    EXPECT_TRUE(replaceFile(path, "x", &err)) << length << ": " << err;
    EXPECT_EQ(readFile(path), "x");
  }
  EXPECT_EQ(dir.entries().size(), 3u);  // no temporary left
}

TEST(AtomicOutputFile, TemporariesAreRecognisablyOurs) {
  const std::string prefix = temporaryPrefix("run 7.dif");
  EXPECT_EQ(prefix.substr(0, 9), ".quorvel-");
  EXPECT_EQ(prefix, temporaryPrefix("run 7.dif"));
  EXPECT_NE(prefix, temporaryPrefix("run 8.dif"));
  const struct {
    std::string entry;
    bool ours;
  } cases[] = {{prefix + "a1B2c3", true},
               {temporaryPrefix("quorvel.ini") + "ZZ0099", true},  // any destination's
               {prefix + "a1B2c", false},
               {prefix + "a1B2c3d", false},
               {prefix + "a1B2c.", false},
               {".quorvel-0123456g-a1B2c3", false},  // no hexadecimal tag
               {".quorvel-0123456789a1B2c3", false},
               {".run 7.dif.Xy12Zq", false},  // another program's, or the user's: never ours
               {".run.dif.backup", false},
               {".quorvel.ini.backup", false},
               {"run 7.dif", false}};
  for (const auto& c : cases) EXPECT_EQ(isOurTemporary(c.entry), c.ours) << c.entry;
}

// A program killed while writing leaves its temporary; the next export or settings save into
// the same folder removes it, whatever its destination, but never one that a live writer
// holds, and never a file that only looks like a temporary.
TEST(AtomicOutputFile, StaleTemporariesGoLiveOnesAndOthersFilesStay) {
  for (const bool named : kTemporaryKinds)
    for (const char* save : {"an export", "a settings save"}) {
      SCOPED_TRACE(save);
      SCOPED_TRACE(named ? "named temporaries" : "unnamed temporaries where there are any");
      const Seams seams(namedTemporaries(named));
      const bool liveHasName = named || kWindows;
      TempDir dir;
      const std::vector<std::string> stale = {temporaryPrefix("run.dif") + "stale1",
                                              temporaryPrefix("other.dif") + "stale2",
                                              temporaryPrefix("quorvel.ini") + "stale3"};
      const std::vector<std::string> others = {".quorvel.ini.backup", ".run.dif.ab12CD",
                                               ".run.dif.backup", ".run.dif.notes1"};
      for (const std::string& name : stale) writeFile(dir.file(name), std::string(1000, 'x'));
      for (const std::string& name : others) writeFile(dir.file(name), "the user's own");

      AtomicOutputFile live;
      std::string err;
      ASSERT_TRUE(live.create(dir.file("other.dif"), &err)) << err;
      std::string saved;
      if (std::string(save) == "an export") {
        saved = "run.dif";
        ASSERT_TRUE(replaceFile(dir.file(saved), "done", &err)) << err;
      } else {
        saved = "quorvel.ini";
        InputFile held;
        openSettingsFile(dir.file(saved), /*forWriting=*/true, &held, &err);
        ASSERT_TRUE(replaceHeldFile(&held, dir.file(saved), "done", &err)) << err;
      }
      for (const std::string& name : stale) EXPECT_FALSE(pathExists(dir.file(name))) << name;
      for (const std::string& name : others) EXPECT_EQ(readFile(dir.file(name)), "the user's own");
      // The live writer's temporary is still there (if it has a name) and still commits.
      EXPECT_EQ(dir.entries().size(), others.size() + 1 + liveHasName);
      ASSERT_TRUE(live.write("live", 4, &err)) << err;
      ASSERT_TRUE(live.commit(&err)) << err;
      EXPECT_EQ(readFile(dir.file("other.dif")), "live");
      std::vector<std::string> left = others;
      left.push_back("other.dif");
      left.push_back(saved);
      std::sort(left.begin(), left.end());
      EXPECT_EQ(dir.entries(), left);
    }
}

#ifndef _WIN32  // POSIX only: links owned by another user need root to make
// Which links are followed, by whom. As root, only its own link with one name in a folder of
// its own that no other user may write: another user made the link, could have put it there,
// or hard-linked one of root's links into a folder of theirs (a second name; the kernel's
// protected_hardlinks stops that only where it is on). As any other user, the kernel's
// protected_symlinks rule, whatever the machine's settings: a link in a shared folder (sticky,
// writable by all, as /tmp is) only when it is the user's own or its owner owns the folder.
// A refused link leaves everything as it was, and nothing beside it.
TEST(AtomicOutputFile, WhoseLinksAreFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a link owned by another user needs root";
  using quorvel::testing::kOtherUser;
  using quorvel::testing::kTestUser;
  enum Outcome { kFollowed, kPlanted, kOtherUsers, kOtherFailure };
  constexpr uid_t kOther = kOtherUser;
  struct Case {
    const char* what;
    uid_t runner;
    mode_t folderMode;
    uid_t folderOwner, linkOwner;
    bool secondName;  // the link also has a name elsewhere (a hard link to it)
    Outcome outcome;
  } cases[] = {
      {"a user: another user's link in a shared folder", kTestUser, 01777, 0, kOther, false,
       kPlanted},
      {"a user: its own link in a shared folder", kTestUser, 01777, 0, kTestUser, false, kFollowed},
      {"a user: the folder owner's link in a shared folder", kTestUser, 01777, 0, 0, false,
       kFollowed},
      {"a user: another user's link in a sticky folder not writable by all", kTestUser, 01755, 0,
       kOther, false, kFollowed},
      {"a user: another user's link in a folder that is not sticky", kTestUser, 0777, 0, kOther,
       false, kFollowed},
      {"root: another user's link in a shared folder", 0, 01777, 0, kOther, false, kOtherUsers},
      {"root: another user's link in a folder that is not shared", 0, 0755, 0, kOther, false,
       kOtherUsers},
      {"root: its own link in its own folder", 0, 0755, 0, 0, false, kFollowed},
      {"root: its own link in its own folder its group may write", 0, 0775, 0, 0, false, kFollowed},
      {"root: its own link in a shared folder", 0, 01777, 0, 0, false, kOtherUsers},
      {"root: its own link in a folder every user may write", 0, 0757, 0, 0, false, kOtherUsers},
      {"root: its own link in another user's folder", 0, 0755, kOther, 0, false, kOtherUsers},
      {"root: its own link hard-linked into its own folder", 0, 0755, 0, 0, true, kOtherUsers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string links = dir.file("links"), victims = dir.file("victims");
    std::filesystem::create_directory(links);
    std::filesystem::create_directory(victims);
    ASSERT_EQ(::chmod(links.c_str(), c.folderMode), 0);
    ASSERT_EQ(::chown(links.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(::chown(victims.c_str(), c.runner, c.runner), 0);
    ASSERT_EQ(::chmod(victims.c_str(), 0700), 0);
    const std::string victim = victims + "/precious.txt";
    ASSERT_TRUE(quorvel::testing::plantFile(victim, "the victim's own", c.runner, 0600));
    const std::string link = links + "/x.dif";
    std::filesystem::create_symlink(victim, link);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    const std::string secondName = dir.file("second-name");
    if (c.secondName) {
      ASSERT_EQ(::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, secondName.c_str(), 0), 0);
    }
    const int outcome = quorvel::testing::runAsUser(c.runner, [&] {
      std::string err;
      if (replaceFile(link, "an export", &err)) return kFollowed;
      if (err == "a link that another user put in a shared folder; not followed") return kPlanted;
      if (err == "a link that another user could have placed; not followed") return kOtherUsers;
      return kOtherFailure;
    });
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(readFile(victim), c.outcome == kFollowed ? "an export" : "the victim's own");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(links),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(victims),
                            std::filesystem::directory_iterator()),
              1);
  }
}
#endif

#ifndef _WIN32  // POSIX only: files of another user need root to make
// In a shared folder (sticky, writable by all, as /tmp is) another user may plant files and
// links under the names we write: they are treated as the kernel's protected_regular and
// protected_symlinks rules treat them, whatever the machine's settings, in every component
// of a path, and the clean-up there takes only the user's own temporaries.
TEST(SharedFolders, WhatAnotherUserPlantsIsNeitherWrittenNorFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "files owned by another user need root to make";
  constexpr uid_t kOther = quorvel::testing::kOtherUser;
  const quorvel::testing::SharedAndPrivateFolders folders;
  const std::string& shared = folders.shared;
  const std::string& rootOnly = folders.rootOnly;
  writeFile(rootOnly + "/kept.dif", "root's own");
  auto plant = [&](const std::string& path, uid_t owner, mode_t mode) {
    ASSERT_TRUE(quorvel::testing::plantFile(path, "planted", owner, mode));
  };

  // Replacing a file that stands in the folder.
  struct FileCase {
    const char* what;
    uid_t folderOwner, fileOwner;
    mode_t folderMode;
    bool replaced;
  } files[] = {
      {"another user's file in a shared folder", 0, kOther, 01777, false},
      {"the user's own file in a shared folder", 0, 0, 01777, true},
      {"the folder owner's file in its shared folder", kOther, kOther, 01777, true},
      {"another user's file in a folder that is not shared", 0, kOther, 0755, true},
  };
  for (const FileCase& c : files) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
    const std::string target = shared + "/secret.dif";
    plant(target, c.fileOwner, 0666);
    std::string err;
    EXPECT_EQ(replaceFile(target, "the user's data", &err), c.replaced) << err;
    if (c.replaced) {
      EXPECT_EQ(readFile(target), "the user's data");
    } else {
      EXPECT_EQ(err, "a file that another user put in a shared folder; not replaced");
      EXPECT_EQ(readFile(target), "planted");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared),
                            std::filesystem::directory_iterator()),
              1);  // no temporary
    std::filesystem::remove(target);
  }
  ASSERT_EQ(::chown(shared.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);

  // A folder link in the path: for the export, the folder's creation and the log. In a
  // shared folder root follows not even its own (anyone may have put it there); in a folder
  // of its own that no other user may write, it does.
  struct FolderLink {
    const char* what;
    std::string out;
    uid_t linkOwner;
    bool followed;
  } folderLinks[] = {
      {"another user's folder link in a shared folder", shared + "/out", kOther, false},
      {"root's own folder link in a shared folder", shared + "/out", 0, false},
      {"root's own folder link in its own folder", folders.dir.file("out"), 0, true},
  };
  for (const FolderLink& c : folderLinks) {
    SCOPED_TRACE(c.what);
    const std::string& out = c.out;
    const uid_t linkOwner = c.linkOwner;
    const bool followed = c.followed;
    std::filesystem::remove(out);
    std::filesystem::create_directory_symlink(rootOnly, out);
    ASSERT_EQ(::lchown(out.c_str(), linkOwner, linkOwner), 0);
    std::string err;
    EXPECT_EQ(replaceFile(out + "/kept.dif", "the user's data", &err), followed) << err;
    EXPECT_EQ(readFile(rootOnly + "/kept.dif"), followed ? "the user's data" : "root's own");
    EXPECT_EQ(createDirectories(out + "/sub/folder", &err), followed) << err;
    EXPECT_EQ(pathExists(rootOnly + "/sub/folder"), followed);
    InputFile log;
    EXPECT_EQ(openLog(out + "/kept.dif", &log, &err), followed) << err;
    if (!followed) {
      EXPECT_EQ(err, "a link that another user could have placed; not followed");
    }
    writeFile(rootOnly + "/kept.dif", "root's own");
  }
  std::filesystem::remove(shared + "/out");

  // The clean-up: another user's unheld temporary stays, the user's own goes.
  const std::string theirs = shared + "/" + temporaryPrefix("a.dif") + "theirs";
  const std::string mine = shared + "/" + temporaryPrefix("b.dif") + "mine00";
  plant(theirs, kOther, 0600);
  plant(mine, 0, 0600);
  std::string err;
  ASSERT_TRUE(replaceFile(shared + "/c.dif", "done", &err)) << err;
  EXPECT_TRUE(pathExists(theirs));
  EXPECT_FALSE(pathExists(mine));
}
#endif

#ifndef _WIN32  // POSIX only: folders held by descriptor
// What was checked is what is used: a folder on the way swapped for a link between the walk
// and the use (as another user could, in a loop) changes nothing. The export, the settings
// rewrite and the log all stay with the folder that was walked; nothing reaches or leaves the
// folder the link points to.
TEST(HeldFolders, AFolderSwappedForALinkAfterTheCheckChangesNothing) {
  for (const bool named : kTemporaryKinds) {
    SCOPED_TRACE(named ? "named temporaries" : "unnamed temporaries");
    TempDir dir;
    const std::string sub = dir.file("sub"), moved = dir.file("sub.checked");
    const std::string elsewhere = dir.file("elsewhere");
    std::filesystem::create_directory(sub);
    std::filesystem::create_directory(elsewhere);
    writeFile(sub + "/run.csv", "the log that was checked");
    writeFile(elsewhere + "/run.csv", "another log");
    writeFile(elsewhere + "/run.dif", "a file elsewhere");
    writeFile(elsewhere + "/quorvel.ini", "settings elsewhere");
    FileLayerSeams seams = namedTemporaries(named);
    seams.afterWalk = [&](const std::string&) {
      if (!std::filesystem::exists(moved)) {
        std::filesystem::rename(sub, moved);
        std::filesystem::create_directory_symlink(elsewhere, sub);
      }
    };
    auto swapBack = [&] {
      std::filesystem::remove(sub);
      if (std::filesystem::exists(moved)) std::filesystem::rename(moved, sub);
    };
    const Seams set(seams);
    std::string err;

    ASSERT_TRUE(replaceFile(sub + "/run.dif", "the export", &err)) << err;
    swapBack();
    EXPECT_EQ(readFile(sub + "/run.dif"), "the export");

    InputFile log;
    ASSERT_TRUE(openLog(sub + "/run.csv", &log, &err)) << err;
    std::string content;
    ASSERT_TRUE(log.readAll(&content, 1000, &err)) << err;
    EXPECT_EQ(content, "the log that was checked");
    log.close();
    swapBack();

    InputFile held;
    ASSERT_EQ(openSettingsFile(sub + "/quorvel.ini", /*forWriting=*/true, &held, &err),
              SettingsHold::kAbsent);
    swapBack();
    ASSERT_TRUE(replaceHeldFile(&held, sub + "/quorvel.ini", "settings", &err)) << err;
    swapBack();
    EXPECT_EQ(readFile(sub + "/quorvel.ini"), "settings");

    EXPECT_EQ(readFile(elsewhere + "/run.dif"), "a file elsewhere");
    EXPECT_EQ(readFile(elsewhere + "/quorvel.ini"), "settings elsewhere");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere),
                            std::filesystem::directory_iterator()),
              3);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sub),
                            std::filesystem::directory_iterator()),
              3);  // the log, the export and the settings: no temporary
  }
}

// A name that becomes a link between the walk and the use is walked again, and the link judged
// as any other: another user's link put there at that moment is refused, as root and in a
// shared folder alike, and nothing is written through it.
TEST(HeldFolders, ANameThatBecomesALinkAfterTheCheckIsJudgedAgain) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a link owned by another user needs root";
  const quorvel::testing::SharedAndPrivateFolders folders;
  writeFile(folders.rootOnly + "/precious.conf", "root's own");
  const std::string name = folders.shared + "/run.dif";
  FileLayerSeams seams;
  seams.afterWalk = [&](const std::string&) {
    if (std::filesystem::is_symlink(name)) return;
    std::filesystem::create_symlink(folders.rootOnly + "/precious.conf", name);
    EXPECT_EQ(::lchown(name.c_str(), quorvel::testing::kOtherUser, quorvel::testing::kOtherUser),
              0);
  };
  const Seams set(seams);
  std::string err;
  EXPECT_FALSE(replaceFile(name, "the export", &err));
  EXPECT_EQ(err, "a link that another user could have placed; not followed");
  InputFile log;
  EXPECT_FALSE(openLog(name, &log, &err));
  EXPECT_EQ(err, "a link that another user could have placed; not followed");
  EXPECT_EQ(readFile(folders.rootOnly + "/precious.conf"), "root's own");
}

// Every signal whose default action ends the program, arriving mid-export, leaves the folder
// as it was: the earlier export whole, no temporary, with either kind of temporary. SIGKILL
// cannot be caught: an unnamed temporary leaves nothing even then; a named one is left, and
// the next export into the folder removes it.
TEST(AtomicOutputFile, ASignalMidExportLeavesNothingBehind) {
  for (const bool named : kTemporaryKinds) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                       SIGVTALRM, SIGPROF, SIGPOLL, SIGKILL}) {
      SCOPED_TRACE(named ? "named temporaries" : "unnamed temporaries");
      SCOPED_TRACE(strsignal(signal));
      TempDir dir;
      const std::string path = dir.file("run.dif");
      writeFile(path, "earlier export");
      pid_t child = ::fork();
      if (child == 0) {
        fileLayerSeams().namedTemporaries = named;
        ::signal(signal, SIG_DFL);
        removeTemporariesOnInterrupt();
        AtomicOutputFile file;
        std::string err;
        if (!file.create(path, &err) || !file.write("half an export", 14, &err)) ::_exit(1);
        ::raise(signal);
        ::_exit(2);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
      EXPECT_EQ(readFile(path), "earlier export");
      if (signal == SIGKILL && named) {
        EXPECT_EQ(dir.entries().size(), 2u);  // the export and the killed writer's temporary
        std::string err;
        ASSERT_TRUE(replaceFile(dir.file("next.dif"), "next", &err)) << err;
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"next.dif", "run.dif"}));
      } else {
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"run.dif"});
      }
    }
  }
}

// A file replaced whole never gets read or write bits beyond the bound it is given (an
// export's is its log's), less the umask, and never a setuid, setgid, sticky or execute bit.
// An export takes nothing of what stood at its name; the settings file (any owner kept) keeps
// its bits, less those the bound lacks.
TEST(AtomicOutputFile, NoMoreReadableThanItsBound) {
  constexpr bool kExport = true, kSettings = false;
  struct Case {
    const char* what;
    bool isExport;
    mode_t bound, existing, umask, expected;
  } cases[] = {
      {"a private log, new export", kExport, 0600, 0, 022, 0600},
      {"a group log, new export", kExport, 0640, 0, 022, 0640},
      {"an open log, new export", kExport, 0644, 0, 022, 0644},
      {"an open log, a strict umask", kExport, 0644, 0, 077, 0600},
      {"a log writable by all, the usual umask", kExport, 0666, 0, 022, 0644},
      {"a private log over an open export", kExport, 0600, 0644, 022, 0600},
      {"an open log over a private export", kExport, 0644, 0600, 022, 0644},
      {"a log with special bits of its own", kExport, 07755, 0, 022, 0644},
      {"over a setuid, setgid, sticky file open to all", kExport, 0600, 07777, 022, 0600},
      {"the settings file keeps its bits within the bound", kSettings, 0666, 0640, 022, 0640},
      {"the settings file keeps no special or execute bit", kSettings, 0666, 07755, 022, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.file("run.dif");
    if (c.existing) {
      writeFile(path, "earlier export");
      ::chmod(path.c_str(), c.existing);
    }
    const mode_t previous = ::umask(c.umask);
    AtomicOutputFile file;
    OutputAccess access;
    access.permissions = c.bound;
    if (c.isExport) {
      access.keptOwner = ::geteuid();
      access.keptGroup = ::getegid();
    }
    std::string err;
    const bool written = file.create(path, &err, access) && file.commit(&err);
    ::umask(previous);
    ASSERT_TRUE(written) << err;
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.expected);
  }
}
#endif

// A program that ends by exit() while an export is still being written (a window whose
// display went away in the middle of Convert: its toolkit calls exit() while the export's
// thread goes on) puts nothing in place once the end has begun: the commit that comes then is
// refused, and the folder is left as it was, with either kind of temporary.
AtomicOutputFile* exportAtTheEnd = nullptr;  // the child's; never destroyed

// The child's last exit handler (registered before the program's own, so run after it):
// commits exportAtTheEnd, as the export's thread would, and ends with 0 where the commit was
// refused, 3 where it put the file in place and 4 where it failed for another reason.
void commitAtTheEnd() {
  std::string err;
  const bool committed = exportAtTheEnd->commit(&err);
  std::_Exit(committed ? 3 : err == kCommitsRefused ? 0 : 4);
}

// The child: writes a whole export to path, then ends by exit().
[[noreturn]] void exitWhileWriting(const std::string& path) {
  std::atexit(commitAtTheEnd);
  removeTemporariesOnInterrupt();
  exportAtTheEnd = new AtomicOutputFile;
  std::string err;
  if (!exportAtTheEnd->create(path, &err) || !exportAtTheEnd->write("a whole export", 14, &err))
    std::_Exit(1);
  std::exit(2);
}

TEST(AtomicOutputFile, NoCommitOnceTheProgramIsEnding) {
#ifndef _WIN32
  for (const bool named : kTemporaryKinds) {
    SCOPED_TRACE(named ? "named temporaries" : "unnamed temporaries");
    TempDir dir;
    const std::string path = dir.file("run.dif");
    writeFile(path, "earlier export");
    const pid_t child = ::fork();
    if (child == 0) {
      fileLayerSeams().namedTemporaries = named;
      exitWhileWriting(path);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readFile(path), "earlier export");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"run.dif"});
  }
#else
  const DeathTestFolder folder("QUORVEL_EXIT_TEST_FOLDER");
  const std::string path = folder.path() + "/run.dif";
  EXPECT_EXIT(exitWhileWriting(path), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(readFile(path), "earlier export");
  EXPECT_EQ(folder.entries(), 1);
#endif
}

#ifdef _WIN32  // Windows only: the console's interrupt handler
// Ctrl-C in the middle of an export: the temporary goes when its handle closes (at the latest
// when the program ends); the destination is untouched. A committed export is never touched.
TEST(AtomicOutputFile, CtrlCRemovesTheTemporaryAndNeverTheExport) {
  const DeathTestFolder folder("QUORVEL_INTERRUPT_TEST_FOLDER");
  const std::string path = folder.path() + "/run.dif";
  // In a process of its own, which ends right after the handler, as Ctrl-C ends it: neither
  // abandon() nor commit() runs.
  EXPECT_EXIT(
      {
        AtomicOutputFile file;
        std::string err;
        if (!file.create(path, &err) || !file.write("half", 4, &err)) std::_Exit(1);
        if (folder.entries() != 2) std::_Exit(2);  // the export and the temporary
        interruptNowForTests(CTRL_C_EVENT);
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(readFile(path), "earlier export");
  EXPECT_EQ(folder.entries(), 1);

  // A process ended with no handler at all (as TerminateProcess ends it): the temporary was
  // marked for deletion from its creation, and goes with the process's handles.
  EXPECT_EXIT(
      {
        AtomicOutputFile file;
        std::string err;
        if (!file.create(path, &err) || !file.write("half", 4, &err)) std::_Exit(1);
        if (folder.entries() != 2) std::_Exit(2);
        std::_Exit(9);
      },
      ::testing::ExitedWithCode(9), "");
  EXPECT_EQ(readFile(path), "earlier export");
  EXPECT_EQ(folder.entries(), 1);

  // After the commit the handler has nothing left to mark: the export stays.
  std::string err;
  ASSERT_TRUE(replaceFile(path, "new export", &err)) << err;
  interruptNowForTests(CTRL_BREAK_EVENT);
  EXPECT_EQ(readFile(path), "new export");
}
#endif

// A file without write permission (on Windows: the read-only attribute) is not replaced, also
// for a user (root) who could write it.
TEST(AtomicOutputFile, AReadOnlyFileIsNotReplaced) {
  TempDir dir;
  const std::string path = dir.file("run.dif");
  writeFile(path, "earlier export");
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  std::string err;
  EXPECT_FALSE(replaceFile(path, "new", &err));
  EXPECT_EQ(err, "the file is read-only");
  EXPECT_EQ(readFile(path), "earlier export");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"run.dif"});
  std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  EXPECT_TRUE(replaceFile(path, "new", &err)) << err;
  EXPECT_EQ(readFile(path), "new");
}

#ifdef _WIN32  // Windows only: a file open without sharing cannot be replaced
// An export still open in another program (the viewer the last one was opened in) is not
// replaced, and is named as held, with the likely cause; once it is closed, it is replaced.
TEST(AtomicOutputFile, AFileOpenInAnotherProgramIsNamedAsHeld) {
  TempDir dir;
  const std::string path = dir.file("run.dif");
  writeFile(path, "earlier export");
  std::wstring wide(path.begin(), path.end());
  HANDLE other = ::CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  std::string err;
  EXPECT_FALSE(replaceFile(path, "new", &err));
  EXPECT_EQ(err, kHeldOpen);
  ::CloseHandle(other);
  EXPECT_EQ(readFile(path), "earlier export");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"run.dif"});
  EXPECT_TRUE(replaceFile(path, "new", &err)) << err;
  EXPECT_EQ(readFile(path), "new");
}
#endif

#ifndef _WIN32  // POSIX only: owners and permission bits
TEST(AtomicOutputFile, TheOwnerIsKeptWhereThatIsAllowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may save a file of another user";
  TempDir dir;
  const std::string path = dir.file("quorvel.ini");
  writeFile(path, "old");
  ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
  std::string err;
  ASSERT_TRUE(replaceFile(path, "new", &err)) << err;
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 4322u);
}

#endif

// The twins describe folder failures in the same words.
TEST(FileSystem, FolderCreationFailuresAreDescribed) {
  TempDir dir;
  writeFile(dir.file("plain"), "x");
  std::string err;
  EXPECT_FALSE(createDirectories(dir.file("plain/sub"), &err));
  EXPECT_EQ(err, "a part of the path is not a folder");
  EXPECT_EQ(describeErrorCode(std::make_error_code(std::errc::permission_denied)),
            "permission denied");
  EXPECT_EQ(describeErrorCode(std::make_error_code(std::errc::no_such_file_or_directory)),
            "not found");
}

TEST(FileSystem, IdentityIsTheFileNotItsSpelling) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("x"));
  FileIdentity direct, roundabout, other;
  std::string err;
  ASSERT_TRUE(fileIdentity(dir.file("x"), &direct, &err)) << err;
  ASSERT_TRUE(fileIdentity(dir.path() + "/x/../x/.", &roundabout, &err)) << err;
  ASSERT_TRUE(fileIdentity(dir.path(), &other, &err)) << err;
  EXPECT_EQ(direct, roundabout);
  EXPECT_NE(direct, other);
  EXPECT_FALSE(fileIdentity(dir.file("missing"), &other, &err));
  EXPECT_EQ(err, "not found");
}

#ifdef _WIN32
// The Windows twins: share modes instead of locks, and the .exe's own path.
TEST(OpenLog, WindowsLogOpenElsewhereIsRefused) {
  TempDir dir;
  std::string path = dir.file("log.csv");
  writeFile(path, "\"T\"\n");
  InputFile first, second;
  std::string err;
  ASSERT_TRUE(openLog(path, &first, &err)) << err;
  EXPECT_FALSE(openLog(path, &second, &err));
  EXPECT_EQ(err, "held by another program");
  EXPECT_FALSE(openLog(dir.file("missing.csv"), &second, &err));
  EXPECT_EQ(err, "not found");
  EXPECT_FALSE(openLog(dir.path(), &second, &err));
  EXPECT_EQ(err, "is a folder");
}

TEST(FileSystem, WindowsProgramPathAndUnicodeNames) {
  std::string path, err;
  ASSERT_TRUE(programPath(&path, &err)) << err;
  EXPECT_NE(path.find("quorvel_platform_tests.exe"), std::string::npos) << path;
  TempDir dir;
  std::string name = dir.file("caf\xC3\xA9 \xE2\x82\xAC.ini");
  ASSERT_TRUE(replaceFile(name, "x", &err)) << err;
  EXPECT_TRUE(pathExists(name));
  EXPECT_FALSE(pathExists(dir.file("cafe.ini")));
}
#endif

}  // namespace
}  // namespace quorvel
