/*
 * Checks which entries the defaults write and which they leave alone, how labels are made from
 * names, and where the range of channels ends. The defaults are applied once to an empty table and
 * once to a table full of marker values, since only the second shows that a field was left
 * untouched rather than set to its empty value.
 */
#include "channel_table.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(ChannelDefaults, FillEntriesZeroToEightExactly) {
  ChannelTable table{};
  applyChannelDefaults(table);

  EXPECT_EQ(table[0].enabled, 1);
  EXPECT_EQ(table[0].name, "Time");
  EXPECT_EQ(table[0].unit, "sec");
  EXPECT_EQ(table[0].color, 0);
  EXPECT_EQ(table[0].label, "");
  EXPECT_EQ(table[0].rangeLow, "");
  EXPECT_EQ(table[0].rangeHigh, "");

  // A few rows as the defaults table gives them: the first, a negative range, the last.
  const struct {
    int channel;
    int32_t color;
    const char* unit;
    const char* low;
    const char* high;
  } rows[] = {{1, 14418139, "Lambda", "0.6", "1.5"},
              {3, 16711680, "kPa", "-700", "700"},
              {8, 65280, "AFR", "10", "20"}};
  // Colours are written in decimal here and in hexadecimal in the defaults: 14418139 is 0x00DC00DB
  // and 65280 is 0x0000FF00.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.channel);
    EXPECT_EQ(table[row.channel].color, row.color);
    EXPECT_EQ(table[row.channel].unit, row.unit);
    EXPECT_EQ(table[row.channel].rangeLow, row.low);
    EXPECT_EQ(table[row.channel].rangeHigh, row.high);
  }
  for (int k = 1; k <= 8; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(table[k].enabled, 1);
    EXPECT_EQ(table[k].name, "");
    EXPECT_NE(table[k].unit, "");
  }
  // Entry 9 still has the struct's own initial values, so it is disabled.
  EXPECT_EQ(table[9].enabled, 0);
  EXPECT_EQ(table[9].unit, "");
}

TEST(ChannelDefaults, ResetKeepsNamesLabelsAndChannelNine) {
  ChannelTable table{};
  // None of these markers equals a default, so a field that still holds one afterwards was not
  // written.
  for (ChannelSettings& channel : table) {
    channel.enabled = 0;
    channel.color = 77;
    channel.name = "kept name";
    channel.label = "kept label";
    channel.unit = "u";
    channel.rangeLow = "lo";
    channel.rangeHigh = "hi";
  }
  applyChannelDefaults(table);
  for (int k = 0; k < kChannelTableSize; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(table[k].label, "kept label");
    // Entry 0 is left out because its name is overwritten with "Time", checked below.
    if (k > 0) {
      EXPECT_EQ(table[k].name, "kept name");
    }
  }
  EXPECT_EQ(table[0].name, "Time");
  EXPECT_EQ(table[0].color, 77);
  EXPECT_EQ(table[0].rangeHigh, "hi");
  EXPECT_EQ(table[3].unit, "kPa");
  EXPECT_EQ(table[3].enabled, 1);
  // Channel 9 has no defaults and keeps everything.
  EXPECT_EQ(table[9].enabled, 0);
  EXPECT_EQ(table[9].color, 77);
  EXPECT_EQ(table[9].unit, "u");
  EXPECT_EQ(table[9].rangeLow, "lo");
}

TEST(DeriveLabel, ReplacesSpacesAndDropsHyphensOnly) {
  // Each character is handled alone, so runs are not collapsed: in "--  --" the four hyphens
  // vanish and the two spaces give "__". The en dash is three bytes in UTF-8, none of them a
  // hyphen or a space.
  const std::pair<std::string, std::string> cases[] = {
      {"Oil - Temp", "Oil__Temp"},
      {"O2-Sensor 1", "O2Sensor_1"},
      {"RPM", "RPM"},
      {"", ""},
      {"a\tb", "a\tb"},                      // tabs stay
      {"x\xE2\x80\x93y", "x\xE2\x80\x93y"},  // an en dash is no hyphen
      {"--  --", "__"},
  };
  for (const auto& [name, label] : cases) EXPECT_EQ(deriveLabel(name), label) << name;
}

TEST(DeriveLabels, CoversEntriesInUseOnly) {
  ChannelTable table{};
  table[0].name = "Time";
  table[1].name = "Oil - Temp";
  table[2].name = "Not used";
  // Two fields are the time column and channel 1. Channel 2 has a name, but its label must stay
  // empty.
  deriveLabels(table, 2);
  EXPECT_EQ(table[0].label, "Time");
  EXPECT_EQ(table[1].label, "Oil__Temp");
  EXPECT_EQ(table[2].label, "");
}

TEST(ChannelTable, LastChannelCoversTheLogsChannelsWithinTheTable) {
  // Ten fields, time and nine channels, fill the table exactly; from 11 on the result stays 9, so
  // a loop up to it cannot leave the array. Counts of 1 or less give 0, which makes a loop
  // starting at channel 1 run zero times.
  const std::pair<int32_t, int> cases[] = {{-5, 0}, {0, 0},  {1, 0},  {2, 1},
                                           {4, 3},  {10, 9}, {11, 9}, {1000, 9}};
  for (const auto& [fieldCount, last] : cases)
    EXPECT_EQ(lastChannel(fieldCount), last) << fieldCount;
}

}  // namespace
}  // namespace quorvel
