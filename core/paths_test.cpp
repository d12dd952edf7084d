/*
 * Checks the path rules against expected results: base names, the split into folder and file, the
 * derived export and settings paths, and the escapes for display. The paths are only text here, so
 * no file needs to exist and both slash styles are tested on any platform.
 */
#include "paths.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(Paths, BaseNameOfFileParts) {
  // In "data.old copy" the scan from the end meets the space at 8 before the dot at 4, so nothing
  // is cut; in "run 7.csv" it meets the dot at 5 before the space at 3.
  const std::pair<const char*, const char*> cases[] = {
      {"run 7.csv", "run 7"},
      {"trip.2024.csv", "trip.2024"},
      {"log", "log"},
      {"log.", "log."},
      {"data.old copy", "data.old copy"},
      {".csv", ".csv"},
      {"a.b", "a"},
      {"", ""},
  };
  for (const auto& [file, base] : cases) EXPECT_EQ(baseName(file), base) << file;
}

TEST(Paths, EitherSlashSeparatesFolders) {
  struct Case {
    const char* path;
    const char* directory;
    const char* file;
    const char* base;
  };
  const Case cases[] = {
      {"D:\\Logs\\run 7.csv", "D:\\Logs\\", "run 7.csv", "run 7"},
      {"/home/u/logs/trip.2024.csv", "/home/u/logs/", "trip.2024.csv", "trip.2024"},
      {"C:\\mixed/dir\\x.csv", "C:\\mixed/dir\\", "x.csv", "x"},
      {"/dir.with.dots/log", "/dir.with.dots/", "log", "log"},
      {"plain.csv", "", "plain.csv", "plain"},
      {"/ends/with/", "/ends/with/", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(directoryPart(c.path), c.directory);
    EXPECT_EQ(filePart(c.path), c.file);
    EXPECT_EQ(baseName(c.path), c.base);
  }
}

TEST(Paths, ExportAndSettingsPaths) {
  EXPECT_EQ(exportPathFor("D:\\Logs\\run 7.csv"), "D:\\Logs\\run 7.dif");
  EXPECT_EQ(exportPathFor("/logs/trip.2024.csv"), "/logs/trip.2024.dif");
  EXPECT_EQ(exportPathFor("/logs/trip"), "/logs/trip.dif");
  // Into another folder: one separator between the folder and the name, however it is given.
  EXPECT_EQ(exportPathIn("out", "/logs/trip.2024.csv"), "out/trip.2024.dif");
  EXPECT_EQ(exportPathIn("out/", "run 7.csv"), "out/run 7.dif");
  EXPECT_EQ(exportPathIn("D:\\exports\\", "D:\\Logs\\run 7.csv"), "D:\\exports\\run 7.dif");
  EXPECT_EQ(exportPathIn("", "/logs/trip.csv"), "/logs/trip.dif");
  // The folder is split off first, so its dot plays no part; the leading dot of ".csv" starts no
  // extension, so ".dif" is added after the whole name.
  EXPECT_EQ(exportPathFor("/a.b/.csv"), "/a.b/.csv.dif");
  EXPECT_EQ(settingsPathFor("C:\\Tools\\logconv.exe"), "C:\\Tools\\logconv.ini");
  EXPECT_EQ(settingsPathFor("/opt/quorvel/bin/quorvel"), "/opt/quorvel/bin/quorvel.ini");
}

TEST(Paths, PrintablePathKeepsMessagesOnOneLine) {
  // std::string, not const char*, so that the case with a zero byte can give its length, 5. "2J"
  // is a literal of its own because the escape \x9B would take the 2 as another hex digit. The
  // lone \xC2 at the end stays as it is: hiddenCharacterLength reads 0 past the end, which is
  // below 0x80.
  const std::pair<std::string, std::string> cases[] = {
      {"run 7.csv", "run 7.csv"},
      {"a\nb.csv", "a\\nb.csv"},
      {"tab\there\r", "tab\\there\\r"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"bell\x07\x7F", "bell\\x07\\x7F"},
      {"C:\\Logs\\caf\xC3\xA9.csv", "C:\\Logs\\caf\xC3\xA9.csv"},
      // What a terminal would obey or a reader be misled by: ESC sequences (clear the screen,
      // set the title), an 8-bit CSI, a right-to-left override.
      {"x\x1b[2J\x1b]0;T\x07.csv", "x\\x1B[2J\\x1B]0;T\\x07.csv"},
      {"csi\xC2\x9B"
       "2J",
       "csi\\xC2\\x9B2J"},
      {"run\xE2\x80\xAEvsc.exe", "run\\xE2\\x80\\xAEvsc.exe"},
      {"iso\xE2\x81\xA6x\xE2\x81\xA9", "iso\\xE2\\x81\\xA6x\\xE2\\x81\\xA9"},
      // Markup and other text stays as it is: a terminal shows it as text.
      {"<h1>run</h1> 7 & more.csv", "<h1>run</h1> 7 & more.csv"},
      {"\xC2\xA0nbsp \xE2\x80\x94 dash", "\xC2\xA0nbsp \xE2\x80\x94 dash"},
      {"cut at the end \xC2", "cut at the end \xC2"},
  };
  for (const auto& [path, shown] : cases) EXPECT_EQ(printablePath(path), shown);
}

}  // namespace
}  // namespace quorvel
