/*
 * Checks how a channel's recorded values become pixels, colours and words. Small builders feed
 * rows into a ChannelTrace, which then goes to traceColumns(), traceShape() or traceWords(), while
 * the colour checks call contrastRatio() and traceBackground() without a trace. The tests are
 * mostly tables whose expected texts are compared exactly, so a change in wording, rounding or
 * number grouping fails here. They share no state.
 */
#include "trace_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// The rows without a number always come after the values; a gap between numbers has to be built by
// hand, as ColumnsForEachShape does.
ChannelTrace traceOf(const std::vector<double>& values, size_t buckets = 512, size_t others = 0) {
  ChannelTrace trace(buckets);
  for (double value : values) trace.addNumber(value);
  for (size_t i = 0; i < others; ++i) trace.addOther();
  return trace;
}

// Row at is the first to hold after: steps(100, 50, 0, 10) gives fifty 0s, then fifty 10s. With at
// 0 every row holds after, which makes a flat line.
std::vector<double> steps(size_t rows, size_t at, double before, double after) {
  std::vector<double> values;
  for (size_t i = 0; i < rows; ++i) values.push_back(i < at ? before : after);
  return values;
}

// Each column as "top-bottom", "." where nothing is drawn.
std::string drawn(const std::vector<TraceColumn>& columns) {
  std::string text;
  for (const TraceColumn& column : columns) {
    // Every column adds at least one character, so an empty text means the first column. No
    // columns at all give "", which the "no pixels" case expects.
    if (!text.empty()) text += ' ';
    text += column.drawn ? std::to_string(column.top) + "-" + std::to_string(column.bottom) : ".";
  }
  return text;
}

// Every colour shows on its trace's box, in the usual theme and a high-contrast black one: the
// window's own background where the colour stands out from it, else black or white.
TEST(TracePicture, EveryColourShowsOnItsBackground) {
  constexpr int32_t kWhite = 0x00FFFFFF, kBlack = 0, kDialogGrey = 0x00F0F0F0;
  // White on black is (1 + 0.05) / (0 + 0.05) = 21, the largest ratio there is; the order of the
  // two colours must not matter.
  EXPECT_DOUBLE_EQ(contrastRatio(kBlack, kWhite), 21.0);
  EXPECT_DOUBLE_EQ(contrastRatio(kWhite, kBlack), 21.0);
  EXPECT_DOUBLE_EQ(contrastRatio(0x00123456, 0x00123456), 1.0);
  struct Case {
    const char* what;
    // All three are 0x00BBGGRR, red in the lowest byte: 0x0000D7FF is red 255 and green 215, a
    // gold, and 0x00FF0000 is blue.
    int32_t color, window, background;
  } cases[] = {
      {"black in the usual theme", kBlack, kWhite, kWhite},
      {"gold in the usual theme stays on white", 0x0000D7FF, kWhite, kWhite},
      {"pure yellow in the usual theme", 0x0000FFFF, kWhite, kBlack},
      {"white in the usual theme", kWhite, kWhite, kBlack},
      {"near white on a grey window", 0x00FAFAFA, kDialogGrey, kBlack},
      {"black in a black theme", kBlack, kBlack, kWhite},
      {"dark blue in a black theme", 0x00400000, kBlack, kWhite},
      {"blue in a black theme stays on black", 0x00FF0000, kBlack, kBlack},
      {"white in a black theme", kWhite, kBlack, kBlack},
      {"the window's top byte is no colour", kBlack, static_cast<int32_t>(0x7F000000), kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(traceBackground(c.color, c.window), c.background);
  }
  // Whatever the colour and the theme, the trace stands out from its box.
  for (int32_t window : {kWhite, kBlack, kDialogGrey, 0x00808080})
    for (uint32_t r = 0; r < 256; r += 15)
      for (uint32_t g = 0; g < 256; g += 15)
        for (uint32_t b = 0; b < 256; b += 15) {
          // Steps of 15 reach both 0 and 255, so the pure colours are among the 18 levels of each
          // part. Red 255, green 210, blue 0 packs to 0x0000D2FF.
          const auto color = static_cast<int32_t>(r | g << 8 | b << 16);
          // A colour's ratios to black and to white multiply to 21, so the better of the two is at
          // least the root of 21, about 4.58. A floor above that could not be met for some middle
          // colours.
          EXPECT_GE(contrastRatio(color, traceBackground(color, window)), kTraceContrastFloor)
              << std::hex << color << " on " << window;
        }
}

// Pixel 0 is the top: the largest value lies at 0, the smallest at 4, and a flat trace, which has
// no range to scale by, at 2.
TEST(TracePicture, ColumnsForEachShape) {
  struct Case {
    const char* shape;
    ChannelTrace trace;
    int width;
    std::string columns;  // in a picture 5 pixels high
  };
  ChannelTrace gaps(8);  // numbers, then rows without one, then numbers again
  for (int i = 0; i < 8; ++i) {
    // Each value is its row number, so the range is 0 to 7. At two rows a column, the first column
    // holds 0 and 1 (pixels 4 and 3), the middle two hold no number, and the last holds 6 and 7
    // (pixels 1 and 0).
    if (i >= 2 && i < 6)
      gaps.addOther();
    else
      gaps.addNumber(i);
  }
  // In the step, columns 0 and 1 hold only 0s (4-4) and column 2 only 10s, yet it is expected as
  // 0-3: it reaches down to the pixel next to its neighbour's, so that the line has no break. A
  // spike's column already spans 0-4 and needs no joining.
  const std::vector<Case> cases = {
      {"flat: a line across the middle", traceOf(steps(100, 0, 3, 3)), 4, "2-2 2-2 2-2 2-2"},
      {"a step up, joined where it rises", traceOf(steps(100, 50, 0, 10)), 4, "4-4 4-4 0-3 0-0"},
      {"a spike at the first row", traceOf({9, 1, 1, 1, 1, 1, 1, 1}), 4, "0-4 4-4 4-4 4-4"},
      {"a spike at the last row", traceOf({1, 1, 1, 1, 1, 1, 1, 9}), 4, "4-4 4-4 4-4 0-4"},
      {"fewer rows than columns: stretched", traceOf({0, 4}), 4, "4-4 4-4 0-3 0-0"},
      {"no numbers", traceOf({}, 512, 10), 3, ". . ."},
      {"rows without numbers leave a gap", std::move(gaps), 4, "3-4 . . 0-1"},
      {"no pixels", traceOf({1, 2}), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    EXPECT_EQ(drawn(traceColumns(c.trace, c.width, 5)), c.columns);
  }
}

// A trace's shape in words, from its envelope: each shape a listener would picture, with where
// it happens as a share of the log.
TEST(TracePicture, ShapeWords) {
  struct Case {
    const char* shape;
    std::vector<double> values;
    std::string words;
  };
  // The share stops short of 1: the last of 3,000 rows is at 2999/3000, so the ramp ends at
  // floor(95.97) = 95 and the fall at 1200 - 999 = 201. at is a plain function pointer, so the
  // lambdas passed in cannot capture anything.
  auto make = [](size_t rows, double (*at)(double share)) {
    std::vector<double> values;
    for (size_t i = 0; i < rows; ++i) values.push_back(at(static_cast<double>(i) / rows));
    return values;
  };
  // Noise: a fixed scatter over the whole range, whatever the place.
  std::vector<double> noise;
  // 7919 leaves 41 modulo 101, so the values run 0, 41, 82, 22 and so on. As 101 is prime, each
  // run of 101 rows takes every value from 0 to 100 once, and the scatter is the same on every
  // run.
  for (size_t i = 0; i < 3000; ++i) noise.push_back(static_cast<double>((i * 7919) % 101));
  const std::vector<Case> cases = {
      {"a ramp", make(3000, [](double x) { return std::floor(96 * x); }), "rises from 0 to 95"},
      {"a fall", make(3000, [](double x) { return 1200 - std::floor(1000 * x); }),
       "falls from 1,200 to 201"},
      {"a step at 75 %", steps(3000, 2250, 10, 90), "steps from 10 to 90 at 75 %"},
      {"a step down at 25 %", steps(3000, 750, 90, 10), "steps from 90 to 10 at 25 %"},
      {"one spike at 40 %",
       make(3000, [](double x) { return x > 0.395 && x < 0.405 ? 50.0 : 1.0; }),
       "one spike from 1 to 50 at 40 %"},
      {"one drop at 60 %", make(3000, [](double x) { return x > 0.595 && x < 0.605 ? 0.0 : 12.0; }),
       "one drop from 12 to 0 at 60 %"},
      {"noise", noise, "noise between 0 and 100"},
      {"a rise then a fall",
       make(3000,
            [](double x) {
              return x < 0.6 ? std::floor(x / 0.6 * 6400) + 800
                             : std::floor((1 - x) / 0.4 * 6400) + 800;
            }),
       "rises from 800 to 7,200, falls back at 60 %"},
      {"a fall then a rise", make(3000, [](double x) { return std::fabs(x - 0.5) * 100; }),
       "falls from 50 to 0, rises back at 50 %"},
      {"laps", make(3000, [](double x) { return 5000 + 2000 * std::sin(x * 6 * 6.283185307); }),
       "rises and falls 6 times between 3,000 and 7,000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    // There are more rows than the default 512 buckets, so the words must come out right although
    // a bucket stands for several rows.
    const ChannelTrace trace = traceOf(c.values);
    EXPECT_EQ(traceShape(trace), c.words);
    // The fixed ending holds only while every case has exactly 3,000 rows, all of them numbers.
    EXPECT_EQ(traceWords(&trace), c.words + "; 3,000 values");
  }
}

TEST(TracePicture, Words) {
  struct Case {
    const char* shape;
    ChannelTrace trace;
    std::string words;
  };
  std::vector<double> ramp;
  // Despite its name this alternates 0.85 and 1.07 from row to row, hence "noise" in the words
  // expected.
  for (int i = 0; i < 3000; ++i) ramp.push_back(i % 2 ? 1.07 : 0.85);
  // The count follows a comma after "constant" but a semicolon after a shape, and one value is
  // singular. Two differing values read as a step at 50 %, the second row's place, but as "varies"
  // where rows without numbers follow them.
  const std::vector<Case> cases = {
      {"a range", traceOf(ramp), "noise between 0.85 and 1.07; 3,000 values"},
      {"constant", traceOf(steps(3000, 0, 0, 0)), "constant 0, 3,000 values"},
      {"one value", traceOf({-20}), "constant -20, 1 value"},
      {"no numbers", traceOf({}, 512, 4), "no numbers"},
      {"no rows", traceOf({}), "no numbers"},
      {"some not numbers", traceOf({1, 2}, 512, 1234),
       "varies between 1 and 2; 2 values, 1,234 not numbers"},
      {"large and small", traceOf({1e20, -0.001}), "steps from 1e+20 to -0.001 at 50 %; 2 values"},
      {"a log's -0", traceOf({-699, -0.0}), "steps from -699 to 0 at 50 %; 2 values"},
      {"thousands grouped", traceOf({-7200, 1500}), "steps from -7,200 to 1,500 at 50 %; 2 values"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    EXPECT_EQ(traceWords(&c.trace), c.words);
  }
  // A null trace means the log has not been read, which must stay distinct from a trace that was
  // read and holds no numbers.
  EXPECT_EQ(traceWords(nullptr), "not read yet");
}

}  // namespace
}  // namespace quorvel
