// The command line: options anywhere among the positional arguments, their
// values checked, and failures that say what was wrong without echoing
// control characters.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "shell/program.h"
#include "support/temp_folder.h"

namespace {

// Repeats a text of more than one byte, which the counting constructor of std::string can not do.
// The class name tests use it for a two-byte character.
std::string repeated(const std::string& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

using Args = std::vector<std::string>;

// One command line with the action and the positional arguments expected from it, shared by the
// two tests below.
struct ActionCase {
  Args args;
  CommandLine::Action action;
  Args positional;
};

TEST(CommandLine, ActionsAndPositionalArguments) {
  // An option may stand before or after the names, and its value is not counted among them:
  // "--export csv my.rec" leaves only my.rec. --help wins over --stats beside it, where --stats
  // with --drill is an error. A lone "-" is an ordinary name. Positions that are not given stay
  // absent here, so "a.txt --drill" yields one name and not a list filled up with defaults.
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
    // The arguments joined with blanks, so that a failure tells which row of the table it belongs
    // to.
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    // cl.error is added to the message because an unexpected action is often Error, and its text
    // then gives the reason.
    EXPECT_EQ(cl.action, c.action) << shown << cl.error;
    EXPECT_EQ(cl.positional, c.positional) << shown;
  }
}

// --sample, --course, --layout and --record each take the place of their
// position, whatever the positions given, for the commands that read them.
TEST(CommandLine, TheFilesByNameTakeThePlacesOfTheirPositions) {
  // Once a file is given by name, the tutor's list is filled with defaults as far as the record:
  // "--layout us.key" alone becomes vx.txt, vxcourse.txt, us.key, vx.rec. A named file replaces a
  // positional one, as s.txt does a, and a fifth argument such as mono stays in its place.
  // --make-course has an order of its own, the template first and the sample second, so "--sample
  // t.txt us.key" gives us.key, t.txt.
  const ActionCase cases[] = {
      {{"--layout", "us.key"}, CommandLine::Tutor, {"vx.txt", "vxcourse.txt", "us.key", "vx.rec"}},
      {{"--layout", "us.key", "a.txt"},
       CommandLine::Tutor,
       {"a.txt", "vxcourse.txt", "us.key", "vx.rec"}},
      {{"a", "b", "c", "d", "mono", "--record=r.rec", "--sample", "s.txt"},
       CommandLine::Tutor,
       {"s.txt", "b", "c", "r.rec", "mono"}},
      {{"--stats", "--course", "c.txt"},
       CommandLine::Stats,
       {"vx.txt", "c.txt", "uk.key", "vx.rec"}},
      {{"--drill", "--layout", "de.key", "--sample", "de.txt"},
       CommandLine::Drill,
       {"de.txt", "vxcourse.txt", "de.key", "vx.rec"}},
      {{"--make-course", "--layout", "us.key"}, CommandLine::MakeCourse, {"us.key"}},
      {{"--make-course", "--sample", "t.txt", "us.key"},
       CommandLine::MakeCourse,
       {"us.key", "t.txt"}},
      {{"--make-course", "dvorak.key", "a.txt", "--layout", "us.key"},
       CommandLine::MakeCourse,
       {"us.key", "a.txt"}},
      {{"--export", "csv", "--record", "my.rec"}, CommandLine::Export, {"my.rec"}},
  };
  for (const auto& c : cases) {
    const CommandLine cl = parseCommandLine(c.args);
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(cl.action, c.action) << shown << cl.error;
    EXPECT_EQ(cl.positional, c.positional) << shown;
  }

  struct Bad {
    Args args;
    std::string says;
  };
  // A name option is refused with a command that does not read that file, and the message lists
  // the commands that do. An empty value is refused in both spellings, "--layout=" and "--sample"
  // with an empty argument. In the last row --sample fills only the second place of --make-course,
  // so the template in the first is still wanting.
  const Bad bad[] = {
      {{"--export", "csv", "--layout", "us.key"},
       "morvane: --layout goes with the tutor, --stats, --drill, --make-course or --exam-set"},
      {{"--make-course", "us.key", "--record", "r"},
       "morvane: --record goes with the tutor, --stats, --drill or --export"},
      {{"--list-layouts", "--course", "c.txt"},
       "morvane: --course goes with the tutor, --stats or --drill"},
      {{"--layout="}, "morvane: --layout needs a keyboard template"},
      {{"--sample", ""}, "morvane: --sample needs a file name"},
      {{"--make-course", "--sample", "t.txt"}, "morvane: --make-course needs a keyboard template"},
  };
  for (const auto& b : bad) {
    const CommandLine cl = parseCommandLine(b.args);
    EXPECT_EQ(cl.action, CommandLine::Error) << b.says;
    // Only the first line of the error is compared, as a hint to try --help follows on the next.
    // Were there no newline, find would give npos and substr the whole text.
    EXPECT_EQ(cl.error.substr(0, cl.error.find('\n')), b.says);
  }
}

// A text that is a keyboard template by the look of it is warned of, by the
// name given; a small template, a template with words after it and the texts
// themselves are not.
TEST(CommandLine, ATemplateGivenAsATextIsWarnedOf) {
  // The folder has to outlive the checks, since templateWarnings is given the paths of two files
  // written into it.
  const testsupport::TempFolder folder{"commandline"};
  const auto write = [&folder](const std::string& name, const std::string& content) {
    return folder.write(name, content);
  };
  // Opened in binary mode so that the copy has the same bytes as the template on every platform.
  std::ifstream us(std::string(MORVANE_SOURCE_DIR) + "/data/us.key", std::ios::binary);
  const std::string usText((std::istreambuf_iterator<char>(us)), std::istreambuf_iterator<char>());
  // A whole valid template followed by words. It has the extension .key as well, so the missing
  // warning shows that neither the name nor a good beginning is enough.
  const std::string wordsAfter = write("words-after.key", usText + "\nand then words\n");
  // Five keys on the home row: a template, but none a person would take for
  // the keyboard.
  const std::string small = write("small.key",
                                  "0 0 0 0  0  0  5 97 65 4 115 83 3 100 68 2 102 70 1 103 71 1 "
                                  "7 7 7 7 7 7 7 7 7 7  0  2 3 4 5 6 2 3 4 5 6\n");
  const std::string warned = "looks like a keyboard template; use --layout ";
  struct Case {
    Args args;
    std::vector<std::string> warnings;
  };
  // Warnings are for the places of a text, the sample and the course, and come in the order of the
  // places. With --make-course the first place is the template, so only dvorak.key in the second
  // is warned of. With --export the name is the record's, and with --layout or in the third
  // position a template is what is wanted; none of these gives a warning.
  const Case cases[] = {
      {{"us.key"}, {"morvane: us.key " + warned + "us.key"}},
      {{"--drill", "--course", "de.key"}, {"morvane: de.key " + warned + "de.key"}},
      {{"colemak.key", "fr.key"},
       {"morvane: colemak.key " + warned + "colemak.key", "morvane: fr.key " + warned + "fr.key"}},
      {{"--make-course", "us.key", "dvorak.key"}, {"morvane: dvorak.key " + warned + "dvorak.key"}},
      {{"--layout", "us.key"}, {}},
      {{"vx.txt", "vxcourse.txt", "us.key"}, {}},
      {{wordsAfter}, {}},
      {{small}, {}},
      {{"--export", "csv", "us.key"}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(templateWarnings(parseCommandLine(c.args)), c.warnings) << c.args.front();
}

TEST(CommandLine, SettingsAndTheirValues) {
  // --quiet and --no-blink take no value, so the option after each is read as an option and not
  // swallowed.
  const CommandLine cl =
      parseCommandLine({"--quiet", "--no-blink", "--drill", "--target-wpm", "50"});
  EXPECT_TRUE(cl.quiet);
  EXPECT_TRUE(cl.steadyBlink);
  EXPECT_EQ(cl.targetWpm, 50u);
  // 35 words a minute is the default, so the 50 above must have come from the option.
  EXPECT_EQ(parseCommandLine({}).targetWpm, 35u);
  EXPECT_EQ(parseCommandLine({"--export", "json"}).exportFormat, "json");
  EXPECT_EQ(parseCommandLine({"--drill", "--goal", "600"}).goalMinutes, 600);
  EXPECT_EQ(parseCommandLine({"--goal", "1"}).goalMinutes, 1);
  EXPECT_EQ(parseCommandLine({}).goalMinutes, 0) << "not given: the stored goal stands";
  // --code may be repeated, in either spelling and with other options between. The paths are kept
  // in the order given, which is the order in which named files are read.
  const CommandLine code =
      parseCommandLine({"--code", "src", "--drill", "--code=lib/a.c", "--type-indent"});
  EXPECT_EQ(code.action, CommandLine::Drill);
  EXPECT_EQ(code.codePaths, (std::vector<std::string>{"src", "lib/a.c"}));
  EXPECT_TRUE(code.typeIndent);
  EXPECT_EQ(code.tabWidth, 4);

  // "-40" begins with a dash like an option but is taken as the value of --rate. --screen-reader
  // takes no value, so a.txt after it remains a positional argument.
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
  // Without options the blinking is not steady, which shows that --screen-reader set it above, as
  // --no-blink was not given there.
  const CommandLine plain = parseCommandLine({});
  EXPECT_FALSE(plain.speak || plain.screenReader || plain.steadyBlink);
  EXPECT_EQ(plain.rate, 0);
  EXPECT_EQ(parseCommandLine({"--rate=100"}).rate, 100);
}

// A test's length alone starts it; its kind and pace reach the test.
TEST(CommandLine, TheSpeedTestsKindAndPace) {
  using Unit = stats::TestKind::Unit;
  using Pace = PaceSetting::Kind;
  struct Case {
    Args args;
    CommandLine::Action action;
    Unit unit;
    uint32_t length;
    std::string text;
    Pace pace;
    uint32_t wpm;
  };
  // --test alone means 30 seconds of words, and --test-seconds or --test-words replaces the
  // length. --pace by itself does not start a test: the row with --pace=average stays with the
  // tutor, and the test kind keeps its defaults. A pace given as a number has the kind wpm and
  // carries the speed, 300 in the last row; best, average and last leave wpm at 0.
  const Case cases[] = {
      {{"--test"}, CommandLine::Test, Unit::seconds, 30, "words", Pace::off, 0},
      {{"--test-seconds", "10"}, CommandLine::Test, Unit::seconds, 10, "words", Pace::off, 0},
      {{"--test", "--test-words=1000", "--test-text", "sample"},
       CommandLine::Test,
       Unit::words,
       1000,
       "sample",
       Pace::off,
       0},
      {{"--test", "--pace", "best"}, CommandLine::Test, Unit::seconds, 30, "words", Pace::best, 0},
      {{"--pace=average"}, CommandLine::Tutor, Unit::seconds, 30, "words", Pace::average, 0},
      {{"--test", "--pace", "last"}, CommandLine::Test, Unit::seconds, 30, "words", Pace::last, 0},
      {{"--test-seconds", "600", "--pace", "300"},
       CommandLine::Test,
       Unit::seconds,
       600,
       "words",
       Pace::wpm,
       300},
  };
  for (const Case& c : cases) {
    const CommandLine cl = parseCommandLine(c.args);
    // The trace puts the first argument into the message of every check below, for as long as this
    // turn of the loop lasts.
    SCOPED_TRACE(c.args.front());
    EXPECT_EQ(cl.action, c.action) << cl.error;
    // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas inside would split the value into several macro arguments.
    EXPECT_EQ(cl.testKind, (stats::TestKind{c.unit, c.length, c.text}));
    EXPECT_EQ(cl.pace.kind, c.pace);
    EXPECT_EQ(cl.pace.wpm, c.wpm);
  }
}

TEST(CommandLine, TheSpeechFollowsTheLayoutsLanguage) {
  // The folder and the ending .key are dropped before the name is looked up, and so are the prefix
  // xkb: and a variant in brackets. A layout's name is not always the language's: gr gives el, and
  // gb gives en-GB. Colemak follows American English. A name with no single known language, such
  // as mine.key or xkb:latam, gives an empty string instead of a guess.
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
    // A part of the message that has to appear; the whole wording is compared in
    // EveryNumberIsReadOneWay.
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
      {{"--class-watch", "--class", "4b"}, "--class-watch needs --server CONNINFO"},
      {{"--class-watch", "--class-report", "--server", "dbname=x"}, "choose one of"},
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
      {{"--code="}, "--code needs a file or a folder"},
      {{"--stats", "--code", "src"}, "--code goes with the tutor, --drill or --test"},
      {{"--type-indent"}, "--type-indent goes with --code"},
      {{"--tab-width", "8"}, "--tab-width goes with --code"},
      // A name that would retitle the window is shown harmlessly.
      {{"--\033]0;owned\a"}, "unknown option '--\\033]0;owned\\a'"},
  };
  for (const auto& c : cases) {
    const CommandLine cl = parseCommandLine(c.args);
    EXPECT_EQ(cl.action, CommandLine::Error) << c.says;
    EXPECT_NE(cl.error.find(c.says), std::string::npos) << cl.error;
    // Checked for every row, not only the one with an escape sequence: an error must not carry a
    // raw ESC to the terminal, whatever was typed.
    EXPECT_EQ(cl.error.find('\033'), std::string::npos) << cl.error;
    // runPlain turns a command line with an error into the exit status 2, the same for a wrong
    // option, a wrong value and a wrong combination.
    EXPECT_EQ(runPlain(cl), 2) << c.says;
  }
}

// A layout name that is none, or that the system does not offer, is a bad
// value of --make-template: status 2, as every bad option value.
TEST(CommandLine, AnUnknownLayoutToMakeIsABadValue) {
  // The names fail in different ways: a slash in place of brackets, a layout that does not exist,
  // two layouts joined by a plus, and a known layout with an unknown variant. Each has to end in
  // the same hint.
  for (const char* name : {"de/neo", "nosuch", "xkb:us+de", "de(nosuchvariant)"}) {
    // Each capture has to be closed by GetCapturedStderr before the next begins, as googletest
    // allows only one at a time. The text is therefore fetched on every turn, before it is
    // checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(runPlain(parseCommandLine({"--make-template", name})), 2) << name;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("(try --list-layouts)"), std::string::npos) << said;
  }
}

// The environment belongs to the whole process. The variable is cleared first, so that a value
// from outside can not change the result, and again at the end, so that later tests which expect
// no server find none.
TEST(CommandLine, TheClassServerComesFromTheOptionOrTheEnvironment) {
  ::unsetenv("MORVANE_SERVER");
  // A server does not choose an action: the tutor still runs, and the connection string and the
  // class are only carried along.
  CommandLine cl = parseCommandLine({"--server", "host=lab dbname=class", "--class", "4b"});
  EXPECT_EQ(cl.action, CommandLine::Tutor);
  EXPECT_EQ(cl.server.conninfo, "host=lab dbname=class");
  EXPECT_EQ(cl.server.className, "4b");
  // Characters are counted, not bytes: 64 of them, two bytes each.
  const std::string wide = repeated("\u00eb", 64);
  // 64 characters of two bytes make 128 bytes and are still accepted, the longest name allowed;
  // BadOptionsSayWhatIsWrong has the refusal of 65.
  cl = parseCommandLine({"--server", "dbname=x", "--class", wide, "--no-wait"});
  EXPECT_EQ(cl.server.className, wide) << cl.error;
  EXPECT_TRUE(cl.server.noWait);
  // Holds only while the variable is unset, since the environment would count as a server given.
  EXPECT_FALSE(parseCommandLine({"--drill"}).server.given());

  ::setenv("MORVANE_SERVER", "postgresql://alice@lab/class", 1);
  // --class-report without --server is an error elsewhere in these tests; here the variable
  // supplies what it needs.
  cl = parseCommandLine({"--class-report"});
  EXPECT_EQ(cl.action, CommandLine::ClassReport);
  EXPECT_EQ(cl.server.conninfo, "postgresql://alice@lab/class");
  // The option wins over the environment.
  EXPECT_EQ(parseCommandLine({"--server", "dbname=other"}).server.conninfo, "dbname=other");
  // A string libpq can not read is refused without a word of it: it may
  // hold a password.
  ::setenv("MORVANE_SERVER", "password=sesame dbname", 1);
  // "dbname" has no equals sign after it, which libpq can not parse. No option asks for a server
  // here, yet the bad value from the environment stops even the plain tutor.
  cl = parseCommandLine({});
  EXPECT_EQ(cl.action, CommandLine::Error);
  EXPECT_NE(cl.error.find("connection string can not be read"), std::string::npos) << cl.error;
  // The message must not quote the string, unlike those for other bad values, which repeat what
  // was given.
  EXPECT_EQ(cl.error.find("sesame"), std::string::npos) << cl.error;
  ::unsetenv("MORVANE_SERVER");
}

// The usage as it has always read, with the options that name the files of
// the positions: it is made from the table of options, and a new row must
// not move a byte of what was there.
constexpr std::string_view kUsage =
    R"(Usage: morvane [OPTION]... [SAMPLE [COURSE [TEMPLATE [RECORD [COLOUR]]]]]
       morvane --stats [SAMPLE [COURSE [TEMPLATE [RECORD [COLOUR]]]]]
       morvane --drill [--target-wpm N] [--goal MINUTES] [SAMPLE [COURSE [TEMPLATE [RECORD [COLOUR]]]]]
       morvane --test [--test-seconds N | --test-words N] [--pace PACE] [SAMPLE ...]
       morvane --export csv|json [--tests] [RECORD]
       morvane --make-course TEMPLATE [SAMPLE]
       morvane --server-setup --server CONNINFO
       morvane --class-report --server CONNINFO [--class NAME]
       morvane --class-watch --server CONNINFO [--class NAME]
       morvane --export csv|json --server CONNINFO [--class NAME]
       morvane --exam-set FILE --server CONNINFO --class NAME --minutes M
               [--title TEXT] [--opens WHEN] [--closes WHEN] [--layout TEMPLATE]
       morvane --exam-list --server CONNINFO --class NAME
       morvane --exam-close N | --exam-report N --server CONNINFO
       morvane --export csv|json --exam N --server CONNINFO
       morvane --list-layouts | --make-template LAYOUT
A touch-typing tutor for the text terminal.

Arguments, by position (each replaces its default):
  SAMPLE    sample text for sentence and text practice (vx.txt)
  COURSE    course file, practised line by line (vxcourse.txt)
  TEMPLATE  keyboard template: uk.key, us.key, de.key, fr.key, dvorak.key,
            colemak.key, colemakdh.key, workman.key (uk.key); or a layout
            of the system: xkb:LAYOUT, xkb:LAYOUT(VARIANT) such as xkb:de(neo),
            or system for this machine's own
  RECORD    record of the course position and total practice time (vx.rec);
            the statistics are kept beside it (vx.db)
  COLOUR    "color" for a blue background, any other word for black (color)

Main menu keys: 1 or C Course, 2 or L Letter Practice, 3 or S Sentence Practice,
4 or T Text Practice, 5 or F File, 6 or H Help, 0, E or Esc Exit;
D the drill, R the results (the statistics screen), W the speed test.
Esc always goes back; Backspace deletes while typing; Tab starts the line
again (not in Text Practice).

Options:
  --stats            show the statistics screen: weak keys and progress
  --drill            practise lines made for your weakest keys
  --test             a speed test of 30 seconds, raced against your best
  --test-seconds N   a speed test of N seconds (30)
  --test-words N     a speed test of N words, in place of a time (50)
  --test-text KIND   what the speed test types: words (the sample's commonest)
                     or sample (its lines in order)
  --pace PACE        race a marker through the text: best, average (of the last
                     10), last, or a speed in words a minute (1 to 300)
  --target-wpm N     the drill's target speed in words (5 keys) a minute (35)
  --goal MINUTES     practice minutes a day to aim at, kept until set again (15)
  --export FORMAT    write the line history to standard output (csv or json)
  --tests            with --export: the speed tests, one row a test, not the lines
  --make-course      write a course for TEMPLATE to standard output
  --server CONNINFO  also send every line to a class server (a libpq connection
                     string or URI; MORVANE_SERVER when not given)
  --class NAME       the class the lines sent belong to
  --no-wait          at the end, leave the lines not yet sent for the next run
  --server-setup     create or upgrade the class server's schema and roles
  --class-report     show the teacher's report of the class server
  --class-watch      show the teacher's live board of the class: who practises now
  --exam-set FILE    set the class an exam: the file's lines, typed for --minutes
                     (a teacher; prints the exam's number)
  --minutes M        with --exam-set: the exam's length, 1 to 60 minutes
  --title TEXT       with --exam-set: the exam's title (the file's name)
  --opens WHEN       with --exam-set: when the exam opens, as 2027-01-18T09:00,
                     local time unless +01:00 or Z follows (now)
  --closes WHEN      with --exam-set: when the exam closes (7 days after it opens)
  --exam-list        list the class's exams
  --exam-close N     close exam N now
  --exam-report N    show the results of exam N, the fastest first
  --exam N           with --export --server: the results of exam N, not the lines
  --list-layouts     list the system's keyboard layouts and variants
  --make-template LAYOUT  write the template of a layout to standard output
  --sample FILE      the sample text, in place of SAMPLE
  --course FILE      the course file, in place of COURSE
  --layout TEMPLATE  the keyboard template, in place of TEMPLATE
  --record FILE      the record file, in place of RECORD
  --quiet            no beep or bell when the timing of a line starts
  --no-blink         show blinking things steadily
  --speak            speak the screens, the lines to type, mistakes and scores
  --voice NAME       the voice to speak with (speech-dispatcher's or eSpeak NG's)
  --rate N           how fast to speak, from -100 to 100 (0)
  --speech-log FILE  also write every spoken message to FILE
  --screen-reader    keep the screen easy for your own screen reader
  --code PATH        practise the code in a file or a folder (again for more):
                     Text Practice and --drill then take their lines from it
  --type-indent      type the code's indentation too (it is typed for you)
  --tab-width N      the columns between the code's tab stops (4)
  -h, --help         show this help and exit
  -V, --version      show the version and exit
  --                 end of options (for a file name starting with '-')
)";

// Compares the whole text byte for byte, blanks and the last newline included. A new or reworded
// option therefore needs the same change in kUsage, down to the column where its description
// starts.
TEST(CommandLine, UsageIsMadeFromTheOptionsAsItAlwaysRead) { EXPECT_EQ(usageText(), kUsage); }

// Every number an option takes is read one way: each bad value gives the
// same words, naming the option, its range and what was given, and the
// program's status 2.
TEST(CommandLine, EveryNumberIsReadOneWay) {
  struct Case {
    Args args;
    std::string says;
  };
  // The whole argument has to be the number: "5 " with a blank after it, "0x10", a lone "+" and
  // the empty string are refused. Twenty nines do not fit in 64 bits and get the same words as 601
  // would, not a wrapped value. The refused numbers lie just beyond the ends, such as 9 and 601
  // for a range of 10 to 600. The last rows are right values given with a command they do not
  // belong to.
  const Case cases[] = {
      {{"--target-wpm", "301"}, "--target-wpm takes a whole number from 1 to 300, not '301'"},
      {{"--target-wpm", "5 "}, "--target-wpm takes a whole number from 1 to 300, not '5 '"},
      {{"--target-wpm", ""}, "--target-wpm takes a whole number from 1 to 300, not ''"},
      {{"--goal", "99999999999999999999"},
       "--goal takes a whole number of minutes from 1 to 600, not '99999999999999999999'"},
      {{"--rate=+"}, "--rate takes a whole number from -100 to 100, not '+'"},
      {{"--rate", "0x10"}, "--rate takes a whole number from -100 to 100, not '0x10'"},
      {{"--rate", "7\033[2J"}, "--rate takes a whole number from -100 to 100, not '7\\033[2J'"},
      {{"--code", "a.c", "--tab-width", "0"},
       "--tab-width takes a whole number from 1 to 16, not '0'"},
      {{"--code", "a.c", "--tab-width", "17"},
       "--tab-width takes a whole number from 1 to 16, not '17'"},
      {{"--test-seconds", "9"},
       "--test-seconds takes a whole number of seconds from 10 to 600, not '9'"},
      {{"--test-seconds", "601"},
       "--test-seconds takes a whole number of seconds from 10 to 600, not '601'"},
      {{"--test-words", "1001"},
       "--test-words takes a whole number of words from 10 to 1000, not '1001'"},
      {{"--pace", "0"},
       "--pace takes best, average, last or a whole number from 1 to 300, not '0'"},
      {{"--pace", "fastest"},
       "--pace takes best, average, last or a whole number from 1 to 300, not 'fastest'"},
      {{"--test-text", "code"}, "--test-text takes words or sample, not 'code'"},
      {{"--stats", "--pace", "best"}, "--pace goes with the tutor, --drill or --test"},
      {{"--stats", "--tests"}, "--tests goes with --export"},
      {{"--export", "csv", "--tests", "--server", "dbname=x"},
       "--export --tests reads the record's statistics, not a server"},
      {{"--drill", "--test-words", "20"},
       "--test-seconds, --test-words and --test-text go with the tutor or --test"},
  };
  for (const auto& c : cases) {
    const CommandLine cl = parseCommandLine(c.args);
    // Stops the test at the first row that is accepted, since runPlain would then be asked to
    // carry out a command instead of reporting an error.
    ASSERT_EQ(cl.action, CommandLine::Error) << c.says;
    // The whole error is compared: the program's name, the message and the hint on a second line,
    // with no newline at its end.
    EXPECT_EQ(cl.error, "morvane: " + c.says + "\nTry 'morvane --help' for more information.");
    testing::internal::CaptureStderr();
    EXPECT_EQ(runPlain(cl), 2) << c.says;
    // Printing adds exactly one newline to the error and nothing else, so the text on standard
    // error can be compared whole.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), cl.error + "\n");
  }
  // The ends of each range are taken.
  EXPECT_EQ(parseCommandLine({"--target-wpm", "300"}).targetWpm, 300u);
  EXPECT_EQ(parseCommandLine({"--code", "a", "--tab-width", "16"}).tabWidth, 16);
  EXPECT_EQ(parseCommandLine({"--code", "a", "--tab-width", "1"}).tabWidth, 1);
  EXPECT_EQ(parseCommandLine({"--rate", "-100"}).rate, -100);
  // A leading plus is accepted when digits follow, though "+" alone was refused above.
  EXPECT_EQ(parseCommandLine({"--rate", "+100"}).rate, 100);
}

TEST(CommandLine, UsageListsEveryOption) {
  // Made once and searched for each option, so that a failure names the missing option, where the
  // comparison with kUsage shows only that the texts differ.
  const std::string usage = usageText();
  for (const char* option :
       {"--stats",         "--drill", "--target-wpm",  "--goal",         "--export",
        "--make-course",   "--quiet", "--no-blink",    "--help",         "--version",
        "--server",        "--class", "--no-wait",     "--server-setup", "--class-report",
        "--class-watch",   "--speak", "--voice",       "--rate",         "--speech-log",
        "--screen-reader", "--code",  "--type-indent", "--tab-width"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST(CommandLine, UsageNamesTheMenusDrillAndResultsAndTab) {
  const std::string usage = usageText();
  EXPECT_NE(usage.find("D the drill, R the results (the statistics screen)"), std::string::npos);
  // The newline is part of the text looked for: the sentence is wrapped after "line", so wrapping
  // it elsewhere would fail this check.
  EXPECT_NE(usage.find("Tab starts the line\nagain (not in Text Practice)"), std::string::npos);
}

}  // namespace
