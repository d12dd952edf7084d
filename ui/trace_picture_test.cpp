#include "trace_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

ChannelTrace traceOf(const std::vector<double>& values, size_t buckets = 512, size_t others = 0) {
  ChannelTrace trace(buckets);
  for (double value : values) trace.addNumber(value);
  for (size_t i = 0; i < others; ++i) trace.addOther();
  return trace;
}

std::vector<double> steps(size_t rows, size_t at, double before, double after) {
  std::vector<double> values;
  for (size_t i = 0; i < rows; ++i) values.push_back(i < at ? before : after);
  return values;
}

// Each column as "top-bottom", "." where nothing is drawn.
std::string drawn(const std::vector<TraceColumn>& columns) {
  std::string text;
  for (const TraceColumn& column : columns) {
    if (!text.empty()) text += ' ';
    text += column.drawn ? std::to_string(column.top) + "-" + std::to_string(column.bottom) : ".";
  }
  return text;
}

TEST(TracePicture, ColumnsForEachShape) {
  struct Case {
    const char* shape;
    ChannelTrace trace;
    int width;
    std::string columns;  // in a picture 5 pixels high
  };
  ChannelTrace gaps(8);  // numbers, then rows without one, then numbers again
  for (int i = 0; i < 8; ++i) {
    if (i >= 2 && i < 6)
      gaps.addOther();
    else
      gaps.addNumber(i);
  }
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

TEST(TracePicture, Words) {
  struct Case {
    const char* shape;
    ChannelTrace trace;
    std::string words;
  };
  std::vector<double> ramp;
  for (int i = 0; i < 3000; ++i) ramp.push_back(i % 2 ? 1.07 : 0.85);
  const std::vector<Case> cases = {
      {"a range", traceOf(ramp), "from 0.85 to 1.07, 3,000 values"},
      {"constant", traceOf(steps(3000, 0, 0, 0)), "constant 0, 3,000 values"},
      {"one value", traceOf({-20}), "constant -20, 1 value"},
      {"no numbers", traceOf({}, 512, 4), "no numbers"},
      {"no rows", traceOf({}), "no numbers"},
      {"some not numbers", traceOf({1, 2}, 512, 1234), "from 1 to 2, 2 values, 1,234 not numbers"},
      {"large and small", traceOf({1e20, -0.001}), "from -0.001 to 1e+20, 2 values"},
      {"a log's -0", traceOf({-699, -0.0}), "from -699 to 0, 2 values"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    EXPECT_EQ(traceWords(&c.trace), c.words);
  }
  EXPECT_EQ(traceWords(nullptr), "not read yet");
}

}  // namespace
}  // namespace quorvel
