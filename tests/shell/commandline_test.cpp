// The command line: options anywhere among the positional arguments, their
// values checked, and failures that say what was wrong without echoing
// control characters.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/program.h"

namespace {

using Args = std::vector<std::string>;

struct ActionCase {
  Args args;
  commandLine::Action action;
  Args positional;
};

TEST(CommandLine, ActionsAndPositionalArguments) {
  const ActionCase cases[] = {
      {{}, commandLine::Tutor, {}},
      {{"a.txt", "b.txt", "us.key"}, commandLine::Tutor, {"a.txt", "b.txt", "us.key"}},
      {{"--stats", "a.txt", "b.txt", "us.key", "my.rec", "mono"},
       commandLine::Stats,
       {"a.txt", "b.txt", "us.key", "my.rec", "mono"}},
      {{"a.txt", "--drill"}, commandLine::Drill, {"a.txt"}},
      {{"--export", "csv", "my.rec"}, commandLine::Export, {"my.rec"}},
      {{"--export=json"}, commandLine::Export, {}},
      {{"--make-course", "colemak.key", "vx.txt"}, commandLine::MakeCourse, {"colemak.key", "vx.txt"}},
      {{"a.txt", "--help", "--stats"}, commandLine::Help, {"a.txt"}},
      {{"-V"}, commandLine::Version, {}},
      // After "--" everything is a file name, even what looks like an option.
      {{"--", "--help", "-x"}, commandLine::Tutor, {"--help", "-x"}},
      {{"-"}, commandLine::Tutor, {"-"}},
  };
  for (const auto& c : cases) {
    const commandLine cl = parseCommandLine(c.args);
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(cl.action, c.action) << shown << cl.error;
    EXPECT_EQ(cl.positional, c.positional) << shown;
  }
}

TEST(CommandLine, SettingsAndTheirValues) {
  const commandLine cl = parseCommandLine({"--quiet", "--no-blink", "--drill", "--target-wpm", "50"});
  EXPECT_TRUE(cl.quiet);
  EXPECT_TRUE(cl.steadyBlink);
  EXPECT_EQ(cl.targetWpm, 50u);
  EXPECT_EQ(parseCommandLine({}).targetWpm, 35u);
  EXPECT_EQ(parseCommandLine({"--export", "json"}).exportFormat, "json");
}

TEST(CommandLine, BadOptionsSayWhatIsWrong) {
  struct Bad {
    Args args;
    std::string says;
  };
  const Bad cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--export", "xml"}, "--export takes csv or json"},
      {{"--export"}, "needs a value"},
      {{"--drill", "--target-wpm", "0"}, "--target-wpm takes a whole number"},
      {{"--drill", "--target-wpm", "fast"}, "--target-wpm takes a whole number"},
      {{"--stats", "--drill"}, "choose one of"},
      {{"--make-course"}, "needs a keyboard template"},
      // A name that would retitle the window is shown harmlessly.
      {{"--\033]0;owned\a"}, "unknown option '--\\033]0;owned\\a'"},
  };
  for (const auto& c : cases) {
    const commandLine cl = parseCommandLine(c.args);
    EXPECT_EQ(cl.action, commandLine::Error) << c.says;
    EXPECT_NE(cl.error.find(c.says), std::string::npos) << cl.error;
    EXPECT_EQ(cl.error.find('\033'), std::string::npos) << cl.error;
  }
}

TEST(CommandLine, UsageListsEveryOption) {
  const std::string usage = usageText();
  for (const char* option : {"--stats", "--drill", "--target-wpm", "--export", "--make-course", "--quiet",
                             "--no-blink", "--help", "--version"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
