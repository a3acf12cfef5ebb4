// The command line: options anywhere among the positional arguments, their
// values checked, and failures that say what was wrong without echoing
// control characters.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/program.h"

namespace {

std::string repeated(const std::string& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

using Args = std::vector<std::string>;

struct ActionCase {
  Args args;
  CommandLine::Action action;
  Args positional;
};

TEST(CommandLine, ActionsAndPositionalArguments) {
  const ActionCase cases[] = {
      {{}, CommandLine::Tutor, {}},
      {{"a.txt", "b.txt", "us.key"}, CommandLine::Tutor, {"a.txt", "b.txt", "us.key"}},
      {{"--stats", "a.txt", "b.txt", "us.key", "my.rec", "mono"},
       CommandLine::Stats,
       {"a.txt", "b.txt", "us.key", "my.rec", "mono"}},
      {{"a.txt", "--drill"}, CommandLine::Drill, {"a.txt"}},
      {{"--export", "csv", "my.rec"}, CommandLine::Export, {"my.rec"}},
      {{"--export=json"}, CommandLine::Export, {}},
      {{"--make-course", "colemak.key", "vx.txt"},
       CommandLine::MakeCourse,
       {"colemak.key", "vx.txt"}},
      {{"a.txt", "--help", "--stats"}, CommandLine::Help, {"a.txt"}},
      {{"-V"}, CommandLine::Version, {}},
      // After "--" everything is a file name, even what looks like an option.
      {{"--", "--help", "-x"}, CommandLine::Tutor, {"--help", "-x"}},
      {{"-"}, CommandLine::Tutor, {"-"}},
  };
  for (const auto& c : cases) {
    const CommandLine cl = parseCommandLine(c.args);
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(cl.action, c.action) << shown << cl.error;
    EXPECT_EQ(cl.positional, c.positional) << shown;
  }
}

TEST(CommandLine, SettingsAndTheirValues) {
  const CommandLine cl =
      parseCommandLine({"--quiet", "--no-blink", "--drill", "--target-wpm", "50"});
  EXPECT_TRUE(cl.quiet);
  EXPECT_TRUE(cl.steadyBlink);
  EXPECT_EQ(cl.targetWpm, 50u);
  EXPECT_EQ(parseCommandLine({}).targetWpm, 35u);
  EXPECT_EQ(parseCommandLine({"--export", "json"}).exportFormat, "json");
  EXPECT_EQ(parseCommandLine({"--drill", "--goal", "600"}).goalMinutes, 600);
  EXPECT_EQ(parseCommandLine({"--goal", "1"}).goalMinutes, 1);
  EXPECT_EQ(parseCommandLine({}).goalMinutes, 0) << "not given: the stored goal stands";

  const CommandLine spoken =
      parseCommandLine({"--speak", "--voice", "en-gb", "--rate", "-40", "--speech-log", "said.txt",
                        "--screen-reader", "a.txt"});
  EXPECT_TRUE(spoken.speak);
  EXPECT_EQ(spoken.voice, "en-gb");
  EXPECT_EQ(spoken.rate, -40);
  EXPECT_EQ(spoken.speechLog, "said.txt");
  EXPECT_TRUE(spoken.screenReader);
  EXPECT_TRUE(spoken.steadyBlink);  // a screen reader is not shown blinking
  EXPECT_EQ(spoken.positional, Args{"a.txt"});
  const CommandLine plain = parseCommandLine({});
  EXPECT_FALSE(plain.speak || plain.screenReader || plain.steadyBlink);
  EXPECT_EQ(plain.rate, 0);
  EXPECT_EQ(parseCommandLine({"--rate=100"}).rate, 100);
}

TEST(CommandLine, TheSpeechFollowsTheLayoutsLanguage) {
  const std::pair<const char*, const char*> cases[] = {
      {"uk.key", "en-GB"},
      {"us.key", "en-US"},
      {"data/de.key", "de"},
      {"/usr/share/morvane/fr.key", "fr"},
      {"colemakdh.key", "en-US"},
      {"mine.key", ""},
      {"de", "de"},
      {"", ""},
      {"xkb:de(neo)", "de"},
      {"xkb:ru", "ru"},
      {"xkb:gr", "el"},
      {"xkb:gb(extd)", "en-GB"},
      {"xkb:latam", ""},
  };
  for (const auto& [templ, language] : cases)
    EXPECT_EQ(languageOfTemplate(templ), language) << templ;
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
      {{"--goal", "0"}, "--goal takes a whole number of minutes from 1 to 600"},
      {{"--goal", "601"}, "--goal takes a whole number of minutes from 1 to 600"},
      {{"--goal", "15m"}, "--goal takes a whole number"},
      {{"--stats", "--goal", "15"}, "--goal goes with the tutor or --drill"},
      {{"--make-course"}, "needs a keyboard template"},
      {{"--class-report"}, "--class-report needs --server CONNINFO"},
      {{"--server-setup"}, "--server-setup needs --server CONNINFO"},
      {{"--class", "4b"}, "--class needs --server"},
      {{"--server", "dbname=x", "--class", ""}, "--class takes a name of 1 to 64"},
      {{"--server", "dbname=x", "--class", std::string(65, 'c')},
       "--class takes a name of 1 to 64"},
      {{"--server", "dbname=x", "--class", "4\tb"}, "'4\\tb' holds a control character"},
      {{"--server", "dbname=x", "--class",
        "4\xc2\x9b"
        "b"},
       "holds a control character"},
      {{"--server", "dbname=x", "--class",
        "4\xff"
        "b"},
       "is not valid UTF-8"},
      {{"--server", "dbname=x", "--class", "4\xc3"}, "is not valid UTF-8"},
      {{"--server", "dbname=x", "--class", "4\u202eb"}, "direction mark or a zero-width"},
      {{"--server", "dbname=x", "--class", "4\u200bb"}, "direction mark or a zero-width"},
      {{"--server", "dbname=x", "--class", " 4b"}, "begins or ends with a blank"},
      {{"--server", "dbname=x", "--class", "4b\u00a0"}, "begins or ends with a blank"},
      {{"--server", "dbname=x", "--class", repeated("\u00eb", 65)}, "is longer than 64 characters"},
      {{"--server", "dbname=x", "--export", "csv", "vx.rec"}, "reads the server, not a record"},
      {{"--rate", "101"}, "--rate takes a whole number from -100 to 100"},
      {{"--rate", "-101"}, "--rate takes a whole number from -100 to 100"},
      {{"--rate", "fast"}, "--rate takes a whole number from -100 to 100"},
      {{"--rate"}, "needs a value"},
      {{"--voice="}, "--voice needs the name of a voice"},
      {{"--speech-log="}, "--speech-log needs a file name"},
      // A name that would retitle the window is shown harmlessly.
      {{"--\033]0;owned\a"}, "unknown option '--\\033]0;owned\\a'"},
  };
  for (const auto& c : cases) {
    const CommandLine cl = parseCommandLine(c.args);
    EXPECT_EQ(cl.action, CommandLine::Error) << c.says;
    EXPECT_NE(cl.error.find(c.says), std::string::npos) << cl.error;
    EXPECT_EQ(cl.error.find('\033'), std::string::npos) << cl.error;
  }
}

TEST(CommandLine, TheClassServerComesFromTheOptionOrTheEnvironment) {
  ::unsetenv("MORVANE_SERVER");
  CommandLine cl = parseCommandLine({"--server", "host=lab dbname=class", "--class", "4b"});
  EXPECT_EQ(cl.action, CommandLine::Tutor);
  EXPECT_EQ(cl.server.conninfo, "host=lab dbname=class");
  EXPECT_EQ(cl.server.className, "4b");
  // Characters are counted, not bytes: 64 of them, two bytes each.
  const std::string wide = repeated("\u00eb", 64);
  cl = parseCommandLine({"--server", "dbname=x", "--class", wide, "--no-wait"});
  EXPECT_EQ(cl.server.className, wide) << cl.error;
  EXPECT_TRUE(cl.server.noWait);
  EXPECT_FALSE(parseCommandLine({"--drill"}).server.given());

  ::setenv("MORVANE_SERVER", "postgresql://alice@lab/class", 1);
  cl = parseCommandLine({"--class-report"});
  EXPECT_EQ(cl.action, CommandLine::ClassReport);
  EXPECT_EQ(cl.server.conninfo, "postgresql://alice@lab/class");
  // The option wins over the environment.
  EXPECT_EQ(parseCommandLine({"--server", "dbname=other"}).server.conninfo, "dbname=other");
  // A string libpq can not read is refused without a word of it: it may
  // hold a password.
  ::setenv("MORVANE_SERVER", "password=sesame dbname", 1);
  cl = parseCommandLine({});
  EXPECT_EQ(cl.action, CommandLine::Error);
  EXPECT_NE(cl.error.find("connection string can not be read"), std::string::npos) << cl.error;
  EXPECT_EQ(cl.error.find("sesame"), std::string::npos) << cl.error;
  ::unsetenv("MORVANE_SERVER");
}

TEST(CommandLine, UsageListsEveryOption) {
  const std::string usage = usageText();
  for (const char* option :
       {"--stats",       "--drill", "--target-wpm", "--goal",         "--export",
        "--make-course", "--quiet", "--no-blink",   "--help",         "--version",
        "--server",      "--class", "--no-wait",    "--server-setup", "--class-report",
        "--speak",       "--voice", "--rate",       "--speech-log",   "--screen-reader"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST(CommandLine, UsageNamesTheMenusDrillAndResultsAndTab) {
  const std::string usage = usageText();
  EXPECT_NE(usage.find("D the drill, R the results (the statistics screen)"), std::string::npos);
  EXPECT_NE(usage.find("Tab starts the line\nagain (not in Text Practice)"), std::string::npos);
}

}  // namespace
