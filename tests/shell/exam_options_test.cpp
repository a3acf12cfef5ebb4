// What the teacher's exam commands take before any server is reached: times
// as ISO 8601 writes them, the options and their refusals, and the text of
// an exam file held to what an exam may hold and the keyboard can type.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "shell/examcommands.h"
#include "shell/program.h"
#include "support/key_table_loader.h"
#include "support/small_keyboard.h"
#include "support/temp_folder.h"

namespace {

using Args = std::vector<std::string>;

// Tables of cases carry most of these checks: each entry holds an input and its expected outcome,
// and a loop sends them through one call. Times go through parseExamTime under a zone that
// LocalZone fixes, argument lists through parseCommandLine, and file contents through a temporary
// folder into readExamText. A refused option ends as an error text and status 2. A file whose text
// is refused also gives status 2, while one that can not be read gives 1. The time and option
// tests both measure their instants from this constant.
constexpr int64_t kJan18 = 1800262800;  // 2027-01-18 09:00 UTC

// Local time as the test names it, for the life of the object.
class LocalZone {
 public:
  explicit LocalZone(const char* zone) {
    // The value is copied into a string before setenv runs, because the pointer from getenv need
    // not stay good once the environment changes. With TZ unset, was_ stays empty.
    if (const char* was = std::getenv("TZ")) was_ = was;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // Puts the zone back as it was before the object. A variable that was unset is removed again,
  // not set to an empty text, since the C library tells the two apart. The tzset after it is
  // needed so that later local times in this process follow the restored value.
  ~LocalZone() {
    if (was_)
      ::setenv("TZ", was_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  // Empty means that TZ was not set at all, which the destructor must tell from a TZ that held a
  // value.
  std::optional<std::string> was_;
};

// The zone string uses the POSIX sign, which counts hours west of UTC, so CET-1 is one hour ahead.
// A time without an offset is read in this zone: 09:00 in January becomes 08:00 UTC, or kJan18 -
// 3600. A written offset is subtracted whatever the zone: 09:00-05:30 is 14:30 UTC, or kJan18 +
// 19800.
TEST(ExamTime, ReadsIsoDatesAndTimesInLocalTimeUnlessAnOffsetFollows) {
  // Central European time, summer time from the last Sunday of March.
  const LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    const char* text;
    // Empty stands for a text that must be refused, so one comparison covers both outcomes.
    std::optional<int64_t> utc;
  };
  // The summer case is 164 days and one hour after kJan18: 12:00 at UTC+2 is 10:00 UTC. Fractions
  // of a second are dropped, not rounded, as 30.75 gives 30. Refusals cover fields out of range,
  // days the month does not have, a one-digit hour, a date without a time, a trailing blank and a
  // time before 1970.
  const std::vector<Case> cases = {
      {"2027-01-18T09:00Z", kJan18},
      {"2027-01-18t09:00z", kJan18},
      {"2027-01-18 09:00:30Z", kJan18 + 30},
      {"2027-01-18T09:00:30.75Z", kJan18 + 30},
      {"2027-01-18T09:00+01:00", kJan18 - 3600},
      {"2027-01-18T09:00+0100", kJan18 - 3600},
      {"2027-01-18T09:00+01", kJan18 - 3600},
      {"2027-01-18T09:00-05:30", kJan18 + 5 * 3600 + 1800},
      {"2027-01-18T09:00", kJan18 - 3600},  // winter: UTC+1
      {"2027-07-01T12:00", 1814436000},     // summer: UTC+2
      {"2027-03-28T02:30", std::nullopt},   // the hour the clocks skip
      {"2028-02-29T09:00Z", 1835427600},    // a leap day
      {"2027-02-29T09:00Z", std::nullopt},
      {"2027-04-31T09:00Z", std::nullopt},
      {"2027-13-01T09:00Z", std::nullopt},
      {"2027-01-18T24:00Z", std::nullopt},
      {"2027-01-18T09:60Z", std::nullopt},
      {"2027-01-18T09:00:61Z", std::nullopt},
      {"2027-01-18T09:00+24:00", std::nullopt},
      {"2027-01-18T09:00+", std::nullopt},
      {"2027-01-18T09:00Z ", std::nullopt},
      {"2027-01-18T9:00Z", std::nullopt},
      {"2027-01-18", std::nullopt},
      {"1969-12-31T23:59Z", std::nullopt},
      {"tomorrow", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseExamTime(c.text), c.utc) << c.text;
  // The way back also uses the local zone: 09:00 UTC shows as 10:00 in winter. It must stay in
  // this test, where zone is still alive.
  EXPECT_EQ(examTimeText(kJan18), "2027-01-18 10:00");
}

// Both spellings of an option's value are covered, as a separate argument and after an equals
// sign. The --layout value lands in named.templ and the class in server, not in exam, whose id
// stays 0 for --exam-list because that command names no exam.
TEST(ExamOptions, TheExamSetOptionsAreKept) {
  const CommandLine cl = parseCommandLine({"--exam-set", "week1.txt", "--server", "host=lab",
                                           "--class", "4b", "--minutes", "2", "--title",
                                           "Week 1: home row", "--opens", "2027-01-18T09:00Z",
                                           "--closes", "2027-01-18T10:00Z", "--layout", "us.key"});
  ASSERT_EQ(cl.action, CommandLine::ExamSet) << cl.error;
  EXPECT_EQ(cl.exam.file, "week1.txt");
  EXPECT_EQ(cl.exam.minutes, 2);
  EXPECT_EQ(cl.exam.title, "Week 1: home row");
  EXPECT_EQ(cl.exam.opensUtc, kJan18);
  EXPECT_EQ(cl.exam.closesUtc, kJan18 + 3600);
  EXPECT_EQ(cl.named.templ, "us.key");
  EXPECT_EQ(cl.server.className, "4b");
  for (const auto& [args, action, id] : std::vector<std::tuple<Args, CommandLine::Action, int64_t>>{
           {{"--exam-list", "--server", "host=h", "--class", "4b"}, CommandLine::ExamList, 0},
           {{"--exam-close", "12", "--server", "host=h"}, CommandLine::ExamClose, 12},
           {{"--exam-report=7", "--server", "host=h"}, CommandLine::ExamReport, 7},
           {{"--export", "json", "--exam", "9", "--server", "host=h"}, CommandLine::Export, 9}}) {
    const CommandLine c = parseCommandLine(args);
    EXPECT_EQ(c.action, action) << args[0] << ": " << c.error;
    EXPECT_EQ(c.exam.id, id) << args[0];
  }
}

TEST(ExamOptions, BadOptionsAreRefusedNamingTheOption) {
  ::unsetenv("MORVANE_SERVER");
  // Complete but for --minutes, so the bare list is itself the first refused case.
  const Args set = {"--exam-set", "e.txt", "--server", "host=lab", "--class", "4b"};
  // Works on a copy, so set stays the same for each case; the further options follow the shared
  // ones.
  const auto with = [&set](const Args& more) {
    Args a = set;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  struct Case {
    Args args;
    std::string says;
  };
  // Limits are tried just outside: 0 and 61 minutes, and a title of 61 characters. Times are
  // compared as instants, not as texts: 10:00+01 is 09:00Z, equal to the opening, and a closing
  // time must be later, so it is refused. The messages quote what was typed, but a control
  // character is shown as an octal escape, so that it does not reach the terminal raw.
  const std::vector<Case> cases = {
      {set, "morvane: --exam-set needs --minutes M (1 to 60)"},
      {with({"--minutes", "0"}),
       "morvane: --minutes takes a whole number of minutes from 1 to 60, not '0'"},
      {with({"--minutes", "61"}),
       "morvane: --minutes takes a whole number of minutes from 1 to 60, not '61'"},
      {with({"--minutes", "2.5"}),
       "morvane: --minutes takes a whole number of minutes from 1 to 60, not '2.5'"},
      {with({"--minutes", "2", "--title", std::string(61, 't')}),
       "morvane: --title takes 1 to 60 characters, no control, direction or zero-width "
       "characters; '" +
           std::string(61, 't') + "' is longer than 60 characters"},
      {with({"--minutes", "2", "--title", "Week\x1b[2J"}),
       "morvane: --title takes 1 to 60 characters, no control, direction or zero-width "
       "characters; 'Week\\033[2J' holds a control character"},
      {with({"--minutes", "2", "--title", ""}),
       "morvane: --title takes 1 to 60 characters, no control, direction or zero-width "
       "characters; '' is empty"},
      {with({"--minutes", "2", "--opens", "next monday"}),
       "morvane: --opens takes a date and time as ISO 8601 writes it (2027-01-18T09:00, local "
       "time unless an offset such as +01:00 or Z follows), not 'next monday'"},
      {with({"--minutes", "2", "--closes", "2027-02-30T09:00"}),
       "morvane: --closes takes a date and time as ISO 8601 writes it (2027-01-18T09:00, local "
       "time unless an offset such as +01:00 or Z follows), not '2027-02-30T09:00'"},
      {with({"--minutes", "2", "--opens", "2027-01-19T09:00Z", "--closes", "2027-01-18T09:00Z"}),
       "morvane: --closes 2027-01-18T09:00Z is not after --opens 2027-01-19T09:00Z"},
      {with({"--minutes", "2", "--opens", "2027-01-18T09:00Z", "--closes", "2027-01-18T10:00+01"}),
       "morvane: --closes 2027-01-18T10:00+01 is not after --opens 2027-01-18T09:00Z"},
      {with({"--minutes", "2", "--record", "r.rec"}),
       "morvane: --record goes with the tutor, --stats, --drill or --export"},
      {{"--exam-set", "e.txt", "--server", "host=h", "--minutes", "2"},
       "morvane: --exam-set needs --class NAME"},
      {{"--exam-set", "e.txt", "--minutes", "2"},
       "morvane: --exam-set needs --server CONNINFO (or MORVANE_SERVER)"},
      {{"--exam-set", "", "--server", "host=h"}, "morvane: --exam-set needs a file name"},
      {{"--exam-list", "--server", "host=h"}, "morvane: --exam-list needs --class NAME"},
      {{"--exam-list", "--server", "host=h", "--class", "4b", "--minutes", "5"},
       "morvane: --minutes, --title, --opens and --closes go with --exam-set"},
      {{"--test", "--opens", "2027-01-18T09:00Z"},
       "morvane: --minutes, --title, --opens and --closes go with --exam-set"},
      {{"--exam-close", "x", "--server", "host=h"},
       "morvane: --exam-close takes a whole number from 1 to 9223372036854775807, not 'x'"},
      {{"--exam-report", "0", "--server", "host=h"},
       "morvane: --exam-report takes a whole number from 1 to 9223372036854775807, not '0'"},
      {{"--exam-report", "3"},
       "morvane: --exam-report needs --server CONNINFO (or MORVANE_SERVER)"},
      {{"--exam-close", "3", "--exam-report", "3", "--server", "host=h"}, "morvane: choose one of"},
      {{"--exam", "3", "--server", "host=h"}, "morvane: --exam goes with --export"},
      {{"--export", "csv", "--exam", "3"},
       "morvane: --export --exam needs --server CONNINFO (or MORVANE_SERVER)"},
      {{"--export", "csv", "--exam", "-3", "--server", "host=h"},
       "morvane: --exam takes a whole number from 1 to 9223372036854775807, not '-3'"},
  };
  for (const Case& c : cases) {
    const CommandLine cl = parseCommandLine(c.args);
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    // Stops at the first list that is taken by mistake, as its error text would have nothing to
    // compare.
    ASSERT_EQ(cl.action, CommandLine::Error) << shown;
    // Only the start of the message is compared, so a case may give just its opening words, as the
    // "choose one of" case does.
    EXPECT_EQ(cl.error.substr(0, c.says.size()), c.says) << shown;
    EXPECT_EQ(runPlain(cl), 2) << shown;
  }
}

// The keyboard of a to z, A to Z and the space bar.
class ExamTextTest : public ::testing::Test {
 protected:
  // Built with the fixture, before a test can call read(). That call passes on the layout's name
  // alone, not this object, and the refusals quote the name.
  loadedTemplate keys{kSmallTemplate};
  testsupport::TempFolder folder{"examtext"};
  ExamText read(const std::string& content) {
    return readExamText(folder.write("e.txt", content), "small.key");
  }
  // The reason is joined to the path as it stands, so each one brings its own leading space or
  // colon.
  std::string refusal(const std::string& why) { return "morvane: " + folder.file("e.txt") + why; }
};

// Blanks and a carriage return at the end of a line go, and so do empty lines at the end of the
// file. An empty line between others is kept, since it is part of the text.
TEST_F(ExamTextTest, TheLinesAreKeptAsTypedWithoutTheirTrailingBlanks) {
  const ExamText text = read("the cat  \r\nSat on\n\nthe mat\n\n  \n");
  EXPECT_EQ(text.status, 0) << text.refusal;
  EXPECT_EQ(text.lines, (std::vector<std::string>{"the cat", "Sat on", "", "the mat"}));
  const ExamText longest = read("ab\n" + std::string(78, 'x'));
  EXPECT_EQ(longest.status, 0) << longest.refusal;
  // 1139 lines of 78 characters and their breaks: 89,980 characters.
  std::string full;
  // The break after the last line does not count: 1139 x 78 is 88,842, and 1,138 breaks between
  // lines make 89,980. One more line adds 79 and gives 90,059, past the limit of 90,000, which the
  // next test uses.
  for (int i = 0; i < 1139; ++i) full += std::string(78, 'a') + "\n";
  EXPECT_EQ(read(full).status, 0);
}

TEST_F(ExamTextTest, WhatNoExamMayHoldIsRefusedWithItsLine) {
  std::string over;
  for (int i = 0; i < 1140; ++i) over += std::string(78, 'a') + "\n";
  struct Case {
    std::string content;
    std::string why;
  };
  // Line numbers count from 1 and name the line at fault. The last content is also a single line
  // far over 78 characters, yet the refusal speaks of the whole text, so the size must be judged
  // before the lines are. Its length is 360,000 + 262,144 + 1 = 622,145 bytes, as UTF-8 takes at
  // most four bytes for a character.
  const std::vector<Case> cases = {
      {"ab\n" + std::string(79, 'x') + "\nc", " line 2 is longer than 78 characters"},
      {"ab\nc\td", " line 2 holds a tab"},
      {"ab\ncd\n\x1b[31mred", " line 3 holds a control character"},
      {"ab\ncd1", " line 2 holds '1' (U+0031), which the layout small.key can not type"},
      {"caf\xc3\xa9", " line 1 holds '\xc3\xa9' (U+00E9), which the layout small.key can not type"},
      {"ab\n\xff\xfe", " line 2 is not valid UTF-8"},
      {"ab\ncaf\xc3", " line 2 is not valid UTF-8"},
      {"", ": has nothing to type"},
      {"  \n\n \r\n", ": has nothing to type"},
      {over, " is longer than an exam's 90000 characters"},
      // Too long to be read at all: more bytes than the longest text can take.
      {std::string(4 * 90000 + 256 * 1024 + 1, 'a'), " is longer than an exam's 90000 characters"},
  };
  for (const Case& c : cases) {
    const ExamText text = read(c.content);
    EXPECT_EQ(text.status, 2) << c.why;
    EXPECT_EQ(text.refusal, refusal(c.why));
    // A refused text leaves no lines behind, not even the good ones before the fault.
    EXPECT_TRUE(text.lines.empty());
  }
}

// The second path is the folder itself, which exists but is no file to read. Status 1 sets this
// apart from status 2 for a text that was read and refused.
TEST_F(ExamTextTest, AFileThatCanNotBeReadIsStatusOne) {
  for (const std::string& path : {folder.file("none.txt"), folder.path().string()}) {
    const ExamText text = readExamText(path, "small.key");
    EXPECT_EQ(text.status, 1) << path;
    EXPECT_EQ(text.refusal, "morvane: " + path + ": can not be read");
  }
}

// The folders and the last extension are dropped, so "a.b.txt" keeps "a.b". A dot that begins the
// name starts no extension.
TEST(ExamTitle, TheFilesNameIsTheTitleWhenNoneIsGiven) {
  EXPECT_EQ(defaultExamTitle("/home/t/exams/Week 1.txt"), "Week 1");
  EXPECT_EQ(defaultExamTitle("week1"), "week1");
  EXPECT_EQ(defaultExamTitle(".hidden"), ".hidden");
  EXPECT_EQ(defaultExamTitle("a.b.txt"), "a.b");
}

}  // namespace
