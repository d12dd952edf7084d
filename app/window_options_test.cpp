/*
 * Runs the parser on short argument lists and compares flags, logs and error text. One test covers
 * accepted lists, the other refused ones. Each case needs a fresh WindowOptions, because the
 * parser appends to logs and never resets a flag.
 */
#include "window_options.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using Args = std::vector<std::string>;

TEST(WindowOptions, LogsQuestionsAndTheEndOfOptions) {
  struct Case {
    Args args;
    bool help, version;
    Args logs;
  } cases[] = {
      {{}, false, false, {}},
      {{"a.csv", "b c.csv"}, false, false, {"a.csv", "b c.csv"}},
      {{"--help"}, true, false, {}},
      {{"-h", "a.csv"}, true, false, {"a.csv"}},
      {{"--version"}, false, true, {}},
      // "--" ends the options: a log may be called "--help" or start with "-".
      {{"--", "--help", "-x.csv"}, false, false, {"--help", "-x.csv"}},
      {{"-"}, false, false, {"-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    WindowOptions options;
    std::string err;
    ASSERT_TRUE(parseWindowOptions(c.args, &options, &err)) << err;
    EXPECT_EQ(options.help, c.help);
    EXPECT_EQ(options.version, c.version);
    EXPECT_EQ(options.logs, c.logs);
  }
}

TEST(WindowOptions, UnknownOptionsAreNamed) {
  // Options match as a whole, so "--help=yes" is unknown although "--help" is not. The log in
  // front shows that a valid argument does not hide the error.
  for (const char* option : {"--frobnicate", "-x", "--help=yes"}) {
    WindowOptions options;
    std::string err;
    EXPECT_FALSE(parseWindowOptions({"a.csv", option}, &options, &err));
    EXPECT_EQ(err, std::string("unknown option ") + option);
  }
}

}  // namespace
}  // namespace quorvel
