#include "settings_location.h"

#include <gtest/gtest.h>

#include "../tests/test_support.h"

namespace quorvel {
namespace {

using quorvel::testing::TempDir;

TEST(SettingsLocation, BesideTheProgramUnlessItsFolderIsReadOnly) {
  struct Case {
    const char* program;
    bool writable;
    const char* configFolder;
    const char* expected;
  };
  const Case cases[] = {
      {"/opt/q/quorvel", true, "/home/u/.config", "/opt/q/quorvel.ini"},
      {"/usr/bin/quorvel", false, "/home/u/.config", "/home/u/.config/quorvel/quorvel.ini"},
      {"/usr/bin/quorvel", false, "", "/usr/bin/quorvel.ini"},  // nowhere better to go
      {"C:\\Program Files\\Quorvel\\quorvel.exe", false, "C:\\Users\\u\\AppData\\Roaming",
       "C:\\Users\\u\\AppData\\Roaming\\quorvel\\quorvel.ini"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chooseSettingsPath(c.program, c.writable, c.configFolder), c.expected) << c.program;
}

// An installed copy keeps its settings per user whatever the rights of the run (one run as
// administrator may write the program's folder; the next may not): they never move. A program
// that cannot find its own path uses the per-user file too, never ".ini" at a drive's root.
TEST(SettingsLocation, AnInstalledCopyOrAnUnknownPathKeepsThemPerUser) {
  const std::string appData = "C:\\Users\\u\\AppData\\Roaming";
  const std::string perUser = appData + "\\quorvel\\quorvel.ini";
  const std::string installed = "C:\\Program Files\\Quorvel\\quorvel.exe";
  EXPECT_EQ(chooseSettingsPath(installed, true, appData, true), perUser);   // elevated run
  EXPECT_EQ(chooseSettingsPath(installed, false, appData, true), perUser);  // ordinary run
  EXPECT_EQ(chooseSettingsPath("D:\\Tools\\quorvel.exe", true, appData, false),
            "D:\\Tools\\quorvel.ini");  // the portable copy
  EXPECT_EQ(chooseSettingsPath("", true, appData, false), perUser);
}

// One policy for both programs when a program cannot find its own file: the per-user file,
// and a note that says so; with its file found, the window's file beside it and no note.
TEST(SettingsLocation, AProgramThatCannotFindItsOwnFileSaysWhereTheSettingsAre) {
  TempDir dir;
  std::string note = "stale";
  EXPECT_EQ(settingsPathFromOwnFile(true, dir.file("quorvel-convert"), "", "quorvel", &note),
            dir.file("quorvel.ini"));
  EXPECT_EQ(note, "");
  EXPECT_EQ(settingsPathFromOwnFile(true, dir.file("quorvel"), "", "", &note),
            dir.file("quorvel.ini"));
  const std::string perUser = settingsPathOnThisMachine("");
  EXPECT_EQ(settingsPathFromOwnFile(false, "", "no /proc", "quorvel", &note), perUser);
  EXPECT_EQ(note,
            "cannot find this program's own file (no /proc); the channel settings are kept in " +
                perUser);
}

}  // namespace
}  // namespace quorvel
