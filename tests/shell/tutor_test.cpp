/*
 * Drives the whole tutor with queued key presses on a simulated console, then checks the screen,
 * the exit status and the record file. The keys are queued first and run plays them. When the
 * tutor waits for a key and none is left, ScriptEnd stops it and `ended` becomes true, so the
 * screen can be read as it stood at that wait; a tutor that finishes by itself leaves `ended`
 * false. A second run inside one test gets a new ScriptedConsole with its own keys. The record
 * file holds the course line and the total seconds practised.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "shell/screens.h"
#include "tutor_fixture.h"

using testsupport::attr;
using testsupport::row;
using testsupport::rowsAre;
using testsupport::text;

namespace {
// The glyphs at (x, y) over the length of an ASCII text that should be there.
std::string at(int x, int y, std::string_view expected) {
  // The width is the byte count of the expected text, which equals the number of screen cells for
  // ASCII only. A frame glyph such as "╔" takes three bytes in UTF-8, so the frame checks call
  // text with a width of 1 instead.
  return text(x, y, static_cast<int>(expected.size()));
}
constexpr const char* kTotalZero = "The total time you spent on practice was: 0 Hr 0 Min 0 Sec";
}  // namespace

TEST_F(TutorTest, NormalRunShowsTotalMenuAndLeavesThroughClosingScreens) {
  toMenu(keys());
  exitFromMenu(keys());
  const auto result = run(files());
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read("vx.rec"), "1 0\n");
  // The program ends on a black, cleared screen.
  EXPECT_EQ(row(1), "");
  // The high four bits hold the background and the blink bit, so 0 means black and not blinking.
  EXPECT_EQ(attr(1, 1) >> 4, 0);
}

TEST_F(TutorTest, StartScreenAndTotalReport) {
  keys().key(' ');  // cuts the demonstration short
  run(files());
  EXPECT_TRUE(ended);
  EXPECT_EQ(at(10, 10, kTotalZero), kTotalZero);
  // The low four bits are the foreground colour; 14 is yellow.
  EXPECT_EQ(attr(10, 10) & 0x0F, 14);
}

TEST_F(TutorTest, DemonstrationRunsToItsEndAndTheStartScreenWaits) {
  run(files());  // no key at all: the whole animation, then the wait
  EXPECT_TRUE(ended);
  EXPECT_EQ(at(25, 23, "Press any key ..."), "Press any key ...");
  EXPECT_EQ(attr(25, 23), 0x80 | 0x10 | 14);  // blinking yellow on blue
  EXPECT_EQ(at(2, 11, "abcdefghijklmnopqrstuvwxyz"), "abcdefghijklmnopqrstuvwxyz");
}

TEST_F(TutorTest, ExtendedKeyStopsTheDemonstrationButTheStartScreenWaits) {
  keys().extended(59);
  run(files());
  EXPECT_TRUE(ended);
  EXPECT_EQ(at(25, 23, "Press any key ..."), "Press any key ...");
  // The extended key is used up by cutting the animation short. It must not count as the key the
  // start screen asks for, or the total report would already be showing here.
  EXPECT_NE(text(10, 10, 9), "The total");
}

TEST_F(TutorTest, ColourWordChoosesTheBackground) {
  // The word is compared whole and without regard to case: "COLOR" gives blue (1), while
  // "colorful" is not taken for "color" and gives black (0).
  struct Case {
    std::string word;
    int background;
  } cases[] = {{"color", 1}, {"COLOR", 1}, {"Color", 1}, {"mono", 0}, {"colorful", 0}};
  for (const auto& c : cases) {
    ScriptedConsole fresh;
    fresh.script().key(' ');
    // This calls runTutor directly, so the ScriptEnd thrown when the single key has been used must
    // be caught here before the screen is checked.
    try {
      runTutor(files({c.word}));
    } catch (const ScriptEnd&) {
    }
    // Masking with 7 drops the blink bit, which shares the high half of the attribute with the
    // background: 0x9E >> 4 is 9, and 9 & 7 is 1.
    EXPECT_EQ((attr(70, 5) >> 4) & 7, c.background) << c.word;
    EXPECT_EQ((attr(10, 10) >> 4) & 7, c.background) << c.word;
  }
}

TEST_F(TutorTest, DefaultsApplyWithoutArguments) {
  const auto old = std::filesystem::current_path();
  // The default file names are relative, so the tutor has to run inside the test folder. The
  // current directory belongs to the whole process and is set back before the checks.
  std::filesystem::current_path(dir);
  toMenu(keys());
  exitFromMenu(keys());
  const auto result = run({});
  std::filesystem::current_path(old);
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read("vx.rec"), "1 0\n");  // the default record file, in the current directory
}

TEST_F(TutorTest, TwoArgumentsKeepTheDefaultTemplateAndRecord) {
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  write("other.txt", "other sample\n");
  write("other-course.txt", "other course line\n");
  toMenu(keys());
  keys().key('1').key('c');  // course: practise the current line
  run({"other.txt", "other-course.txt"});
  std::filesystem::current_path(old);
  EXPECT_TRUE(ended);
  EXPECT_EQ(at(2, 8, "other course line"), "other course line");
}

TEST_F(TutorTest, ArgumentsAfterTheFifthAreIgnored) {
  toMenu(keys());
  exitFromMenu(keys());
  // The four file names come first, so "mono" is the fifth argument. The sixth is a path that does
  // not exist yet, which lets the last check show that no file was made from it.
  const auto result = run(files({"mono", path("nothing"), "more"}));
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(exists("nothing"));
}

TEST_F(TutorTest, MissingTemplateEndsWithStatusOne) {
  // No keys are queued: a missing template has to end the program before it waits for anything,
  // otherwise `ended` would be true.
  const auto result = run({path("vx.txt"), path("vxcourse.txt"), path("none.key")});
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.status, 1);
  const std::string message =
      "Error: " + path("none.key") + " can not open keyboard template --Quit now";
  EXPECT_EQ(result.message, message);
  // A long name runs on to the next row.
  const int rest = static_cast<int>(message.size()) - 71;
  // From column 10 a row of 80 has room for 71 characters, columns 10 to 80. The remainder is
  // expected from column 1 of row 11, not indented to column 10.
  EXPECT_EQ(text(10, 10, 71) + text(1, 11, rest), message);
  // The early exit comes before the record is written, so a failed start leaves no file behind.
  EXPECT_FALSE(exists("vx.rec"));
}

TEST_F(TutorTest, MenuScreen) {
  toMenu(keys());
  run(files());
  EXPECT_TRUE(ended);
  EXPECT_EQ(text(1, 1, 1), "╔");
  EXPECT_EQ(text(80, 24, 1), "╝");
  EXPECT_EQ(text(28, 9, 1), "╔");
  EXPECT_EQ(text(52, 20, 1), "╝");
  EXPECT_EQ(at(35, 10, "Main Menu"), "Main Menu");
  const char* items[] = {"1 Course",
                         "2 Letter  Practice",
                         "3 Sentence Practice",
                         "4 Text  Practice",
                         "5 File",
                         "6 Help",
                         "0 Exit"};
  // The items fill rows 12 to 18. Each is drawn in three colours: the digit at column 30 in 14,
  // the initial at column 32 in 13 and the rest from column 33 in 7. For "1 Course" these are "1",
  // "C" and "ourse".
  for (int i = 0; i < 7; ++i) {
    const int y = 12 + i;
    EXPECT_EQ(text(30, y, static_cast<int>(std::string(items[i]).size())), items[i]);
    EXPECT_EQ(attr(30, y) & 0x0F, 14);
    EXPECT_EQ(attr(32, y) & 0x0F, 13);
    EXPECT_EQ(attr(33, y) & 0x0F, 7);
  }
  EXPECT_EQ(attr(1, 1) & 0x0F, 15);
  EXPECT_EQ(attr(35, 10) & 0x0F, 14);
}

TEST_F(TutorTest, EveryMenuKeyInBothCases) {
  // Each case is one key pressed at the menu and the text that should then stand at (x, y). Digits
  // and initials in both cases lead to the same screen, Esc (27) acts like '0', and a key with no
  // entry brings up the hint in row 20.
  struct Case {
    int key;
    int x, y;
    std::string expected;
  } cases[] = {
      {'1', 2, 2, "Course"},
      {'C', 2, 2, "Course"},
      {'c', 2, 2, "Course"},
      {'2', 2, 2, "Letter Practice"},
      {'L', 2, 2, "Letter Practice"},
      {'l', 2, 2, "Letter Practice"},
      {'3', 2, 2, "Sentence Practice"},
      {'S', 2, 2, "Sentence Practice"},
      {'s', 2, 2, "Sentence Practice"},
      {'4', 10, 12, "How many lines would you practise?"},
      {'T', 10, 12, "How many lines"},
      {'t', 10, 12, "How many lines"},
      {'5', 10, 15, "File name: "},
      {'F', 10, 15, "File name: "},
      {'f', 10, 15, "File name: "},
      {'6', 26, 2, "HELP  (for QWERTY English keyboard)"},
      {'H', 26, 2, "HELP"},
      {'h', 26, 2, "HELP"},
      {'0', 15, 10, "You spent 0 Hr 0 Min 0 Sec typing this time."},
      {'E', 15, 10, "You spent"},
      {'e', 15, 10, "You spent"},
      {27, 15, 10, "You spent"},
      {'x', 14, 20, "Please press number 1-6 or press initial letter in the menu."},
      {'7', 14, 20, "Please press number"},
  };
  for (const auto& c : cases) {
    ScriptedConsole fresh;
    toMenu(fresh.script()).key(c.key);
    try {
      runTutor(files());
      // Every choice must lead to a screen that waits for input, so the only right way out of
      // runTutor here is ScriptEnd. A normal return is a failure even if the text matches.
      ADD_FAILURE() << "the tutor ended without waiting, key " << c.key;
    } catch (const ScriptEnd&) {
    }
    EXPECT_EQ(text(c.x, c.y, static_cast<int>(c.expected.size())), c.expected)
        << "key " << c.key << "\n"
        << testsupport::dump();
  }
}

TEST_F(TutorTest, KeysThatDismissAMessageNeverLeave) {
  toMenu(keys());
  // At the menu itself Esc means Exit. Here it must be swallowed by the message, which the '3'
  // after it proves by still finding the menu.
  keys().key('x').key(kEsc);  // default message, dismissed with Esc
  keys().key('3');            // still in the menu: sentence practice
  run(files());
  EXPECT_TRUE(ended);
  EXPECT_EQ(at(2, 2, "Sentence Practice"), "Sentence Practice");
}

TEST_F(TutorTest, FunctionKeysAtTheMenuDoNothing) {
  toMenu(keys());
  keys().extended(59).extended(72);
  run(files());
  EXPECT_TRUE(ended);
  EXPECT_EQ(at(35, 10, "Main Menu"), "Main Menu");
  // An ordinary wrong key such as 'x' writes its hint into row 20; extended keys must not even do
  // that.
  EXPECT_EQ(row(20).find("Please"), std::string::npos);
}

TEST_F(TutorTest, BothInputFilesMissing) {
  // The first space passes the start screen and the second dismisses the message about the sample
  // file, so the script runs out at the message about the course file.
  keys().key(' ').key(' ');
  const auto result =
      run({path("none.txt"), path("none-course.txt"), path("uk.key"), path("vx.rec")});
  // First the sample file's message waits for a key, then the course file's
  // message is written over it and waits too; then the program ends.
  EXPECT_TRUE(ended);
  const std::string course = "Error: " + path("none-course.txt") + " course can not open.";
  EXPECT_EQ(text(10, 10, static_cast<int>(course.size())), course);

  ScriptedConsole fresh;
  // One key more than above dismisses the course message too, and the tutor then returns without
  // showing the menu.
  toMenu(fresh.script()).key(' ');
  const auto done =
      run({path("none.txt"), path("none-course.txt"), path("uk.key"), path("vx.rec")});
  EXPECT_FALSE(ended);
  // Lacking both text files is an ordinary end with status 0, unlike a missing keyboard template,
  // which gives 1. No record is written in either case.
  EXPECT_EQ(done.status, 0);
  EXPECT_FALSE(exists("vx.rec"));
  (void)result;
}

TEST_F(TutorTest, SampleMissingShowsItsMessageAndTheModesSaySo) {
  keys().key(' ');
  run({path("none.txt"), path("vxcourse.txt"), path("uk.key"), path("vx.rec")});
  const std::string message = "Error: " + path("none.txt") + " text can not open.";
  EXPECT_EQ(text(10, 10, static_cast<int>(message.size())), message);

  ScriptedConsole fresh;
  // After the extra space for the sample file's message, '3' brings up the sentence mode's
  // refusal, a space dismisses it and '4' brings up the text mode's. Both stand at (15, 20) but
  // differ in wording: only the sentence mode says "the sample file". The check therefore proves
  // that the last key was reached.
  toMenu(fresh.script()).key(' ').key('3').key(' ').key('4');
  run({path("none.txt"), path("vxcourse.txt"), path("uk.key"), path("vx.rec")});
  EXPECT_EQ(at(15, 20, "Sorry, can not find sample file, please select file."),
            "Sorry, can not find sample file, please select file.");
}

TEST_F(TutorTest, SentenceWithoutSampleFile) {
  // Three keys are needed before the menu: one for the start screen, one for the message about the
  // sample file and one for the total report.
  keys().key(' ').key(' ').key(' ').key('s');
  run({path("none.txt"), path("vxcourse.txt"), path("uk.key"), path("vx.rec")});
  EXPECT_EQ(at(15, 20, "Sorry, can not find the sample file, please select file."),
            "Sorry, can not find the sample file, please select file.");
  EXPECT_EQ(attr(15, 20) & 0x0F, 14);
}

TEST_F(TutorTest, FileCommandScreen) {
  toMenu(keys());
  keys().key('5');
  run(files());
  EXPECT_EQ(at(10, 14, "You can input a file name where the samples can come from."),
            "You can input a file name where the samples can come from.");
  EXPECT_EQ(at(10, 20, "  For example: f:\\mylove\\tylo.txt;   f:\\toeng.txt"),
            "  For example: f:\\mylove\\tylo.txt;   f:\\toeng.txt");
  EXPECT_EQ(at(10, 21, "This will affect function 'Sentence' and 'Text'."),
            "This will affect function 'Sentence' and 'Text'.");
  EXPECT_EQ(attr(10, 14) & 0x0F, 10);
  EXPECT_EQ(text(9, 16, 1), "╔");
  EXPECT_EQ(text(70, 18, 1), "╝");
  EXPECT_EQ(attr(9, 16) & 0x0F, 15);
  // The frame spans columns 9 to 70 and rows 16 to 18, so the cursor waits in the first cell
  // inside it.
  EXPECT_EQ(cursorX(), 10);
  EXPECT_EQ(cursorY(), 17);
}

TEST_F(TutorTest, FileCommandSwitchesTheSampleFile) {
  write("new.txt", "a brand new line\n");
  toMenu(keys());
  // Visiting the mode first makes it read the old sample, so the later check shows that lines
  // already loaded are replaced as well.
  keys().key('3').key(kEsc);  // sentence practice reads its lines, then back
  keys().key('5').type(path("new.txt")).key(kEnter);
  // No key is queued between Enter and this one: accepting a file returns straight to the menu,
  // while a rejected name shows a message that has to be dismissed.
  keys().key('3');
  run(files());
  EXPECT_TRUE(ended);
  EXPECT_EQ(at(2, 8, "a brand new line"), "a brand new line");
}

// --sample and --record win over the positions given: the sample practised
// and the record written are the ones named by option.
TEST_F(TutorTest, TheFilesNamedByOptionAreTheOnesUsed) {
  write("other.txt", "another sample line\n");
  std::string shown;
  toMenu(keys());
  // The text is captured in the middle of the run, because the closing screens have replaced it by
  // the time run returns. 19 is the length of "another sample line".
  keys().key('3').action([&shown] { shown = text(2, 8, 19); }, 10).key(kEsc);
  exitFromMenu(keys());
  std::vector<std::string> args = files({"--sample", path("other.txt"), "--record"});
  args.push_back(path("my.rec"));
  const CommandLine cl = parseCommandLine(args);
  ASSERT_EQ(cl.action, CommandLine::Tutor) << cl.error;
  // Only the positional list is handed on, so the parser must already have put the names given by
  // option into the places of the sample and the record.
  const ProgramResult result = run(cl.positional);
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.status, 0) << result.message;
  EXPECT_EQ(shown, "another sample line");
  EXPECT_TRUE(exists("my.rec"));
  EXPECT_FALSE(exists("vx.rec"));
}

TEST_F(TutorTest, FileCommandWithABadNameKeepsTheFileInUse) {
  toMenu(keys());
  keys().key('5').type(path("none.txt")).key(kEnter);
  run(files());
  EXPECT_TRUE(ended);
  EXPECT_EQ(at(10, 20, "Sorry, can not open this file."), "Sorry, can not open this file.");
  EXPECT_EQ(attr(10, 20) & 0x0F, 14);

  ScriptedConsole fresh;
  // The space dismisses the error message; '3' then has to show the line of the original sample.
  toMenu(fresh.script()).key('5').type(path("none.txt")).key(kEnter).key(' ').key('3');
  run(files());
  EXPECT_EQ(at(2, 8, "the sample line"), "the sample line");
}

TEST_F(TutorTest, FileCommandWithABadNameAndNoSampleFile) {
  keys().key(' ').key(' ').key(' ');
  keys().key('f').type(path("none.txt")).key(kEnter);
  run({path("none.txt"), path("vxcourse.txt"), path("uk.key"), path("vx.rec")});
  // With no sample file in use the message moves up to row 18, and a second line below it says
  // that a file is needed. With one in use it stands alone in row 20.
  EXPECT_EQ(at(10, 18, "Sorry, can not open this file."), "Sorry, can not open this file.");
  EXPECT_EQ(at(10, 19, "You have to declare a proper file to do sentence pratice."),
            "You have to declare a proper file to do sentence pratice.");
}

TEST_F(TutorTest, FileCommandGivesTheModesASampleFile) {
  write("new.txt", "a brand new line\n");
  keys().key(' ').key(' ').key(' ');
  keys().key('f').type(path("new.txt")).key(kEnter);
  keys().key('s');
  run({path("none.txt"), path("vxcourse.txt"), path("uk.key"), path("vx.rec")});
  EXPECT_EQ(at(2, 8, "a brand new line"), "a brand new line");
}

TEST_F(TutorTest, FileCommandLeftWithEscOrEmptyChangesNothing) {
  write("new.txt", "a brand new line\n");
  // 27 is Esc after a complete, valid name has been typed, and 13 is Enter on an empty field.
  // Since new.txt exists, wrongly accepting the name would show its line instead of the old
  // sample's.
  for (int ending : {27, 13}) {
    ScriptedConsole fresh;
    toMenu(fresh.script()).key('5');
    if (ending == 27) fresh.script().type(path("new.txt"));
    fresh.script().key(ending).key('3');
    try {
      runTutor(files());
    } catch (const ScriptEnd&) {
    }
    EXPECT_EQ(at(2, 8, "the sample line"), "the sample line") << ending;
  }
}

TEST_F(TutorTest, RecordFileIsReadAndTheTotalShown) {
  // The second number is the total in seconds: 725 is 12 * 60 + 5, and 3599 stays just below the
  // hour. A missing number counts as 0, a final newline is optional, and a leading 0 means octal,
  // so "010" is 8 seconds.
  struct Case {
    std::string record;
    std::string report;
  } cases[] = {
      {"12 725\n", "0 Hr 12 Min 5 Sec"},  {"1 3600\n", "1 Hr 0 Min 0 Sec"},
      {"1 3599\n", "0 Hr 59 Min 59 Sec"}, {"1 59", "0 Hr 0 Min 59 Sec"},
      {"7\n", "0 Hr 0 Min 0 Sec"},        {"0x2 010", "0 Hr 0 Min 8 Sec"},
  };
  for (const auto& c : cases) {
    write("vx.rec", c.record);
    ScriptedConsole fresh;
    fresh.script().key(' ');
    try {
      runTutor(files());
    } catch (const ScriptEnd&) {
    }
    const std::string expected = "The total time you spent on practice was: " + c.report;
    EXPECT_EQ(text(10, 10, static_cast<int>(expected.size())), expected) << c.record;
  }
}

TEST_F(TutorTest, StoredCoursePositionIsUsedAndWrittenBack) {
  write("vx.rec", "2 725\n");
  toMenu(keys());
  keys().key('1').key('c').key(kEsc).key(kEsc);  // the course at line 2, then back
  exitFromMenu(keys());
  run(files());
  EXPECT_FALSE(ended);
  // Nothing was typed, so both numbers must come back unchanged: opening a line neither moves the
  // position nor adds time.
  EXPECT_EQ(read("vx.rec"), "2 725\n");
}

TEST_F(TutorTest, PositionBeyondTheCourseIsBroughtIntoRange) {
  write("vx.rec", "12 725\n");
  toMenu(keys());
  keys().key('1').key('c');
  run(files());
  EXPECT_EQ(at(2, 8, "third course line"), "third course line");
  EXPECT_EQ(at(4, 5, "The current line: 3"), "The current line: 3");
}

// Types the letter drill "j j j ... j" (77 characters) in ms of timing. The
// watch starts after the 50 ms beep of the first key, so the keys span 50 ms more.
void typeDrill(ScriptedPlatform& keys, uint32_t ms) {
  keys.key('2').key('j').key(kEnter);
  keys.key('j');
  // The first 'j' starts the timing and the other 76 keys carry the delays. For 95000 the sum is
  // 95050: 75 keys take 95050 / 76 = 1250 ms each and the last takes the remaining 1300, so
  // rounding loses nothing.
  ms += 50;
  for (int i = 1; i < 77; ++i) keys.key(i % 2 ? ' ' : 'j', i == 76 ? ms - 75 * (ms / 76) : ms / 76);
}

TEST_F(TutorTest, PractisedSecondsAreReportedAndAddedToTheTotal) {
  write("vx.rec", "1 1000\n");
  toMenu(keys());
  typeDrill(keys(), 95000);
  keys().key(' ');             // shows the score
  keys().key(kEsc).key(kEsc);  // ends the drill, then the letter mode
  keys().key(kEsc);            // Exit
  run(files());
  EXPECT_TRUE(ended);
  EXPECT_EQ(at(15, 10, "You spent 0 Hr 1 Min 35 Sec typing this time."),
            "You spent 0 Hr 1 Min 35 Sec typing this time.");
  // 1000 stored seconds plus the 95 practised. The script ends while the closing screen still
  // waits, so the record must have been saved before that.
  EXPECT_EQ(read("vx.rec"), "1 1095\n");
}

TEST_F(TutorTest, TheSameModeRunTwiceIsCreditedOnce) {
  toMenu(keys());
  // The loop variable hides the member function run inside this loop; the call further down is
  // outside it.
  for (int run = 0; run < 2; ++run) {
    typeDrill(keys(), 10000);
    keys().key(' ').key(kEsc).key(kEsc);
  }
  exitFromMenu(keys());
  run(files());
  EXPECT_FALSE(ended);
  // Two drills of 10 seconds make 20. Adding the first again when the second ends would give 30.
  EXPECT_EQ(read("vx.rec"), "1 20\n");
}

TEST_F(TutorTest, RecordThatCannotBeWrittenIsReportedAndLeftAlone) {
  // A directory in the record's place cannot be opened for writing, whatever rights the user has.
  std::filesystem::create_directory(dir / "record-dir");
  toMenu(keys());
  keys().key(kEsc);
  run({path("vx.txt"), path("vxcourse.txt"), path("uk.key"), path("record-dir")});
  EXPECT_TRUE(ended);
  EXPECT_EQ(at(1, 1, "Error: can not write record file."), "Error: can not write record file.");
  EXPECT_EQ(attr(1, 1) & 0x0F, 7);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "record-dir"));

  ScriptedConsole fresh;
  // The extra key dismisses the error message, so that this run reaches its end and its status can
  // be checked.
  exitFromMenu(toMenu(fresh.script())).key(' ');
  const auto result =
      run({path("vx.txt"), path("vxcourse.txt"), path("uk.key"), path("no/such/dir/vx.rec")});
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.status, 1) << "a file that could not be written";
}

TEST_F(TutorTest, ReadOnlyRecordIsLeftAsItWas) {
  // Root is not bound by the permission bits, so the file would be overwritten and the check would
  // mean nothing.
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  write("vx.rec", "3 500\n");
  chmod(path("vx.rec").c_str(), 0444);
  toMenu(keys());
  keys().key(kEsc).key(' ').key(' ').key(' ');
  run(files());
  EXPECT_EQ(read("vx.rec"), "3 500\n");
}

TEST_F(TutorTest, InterruptDuringPracticeSavesTheRecord) {
  write("vx.rec", "2 100\n");
  toMenu(keys());
  keys().key('2').key('j').key(kEnter);
  // The delays up to the signal add up to 4000 + 3000 + 500 ms. Only whole seconds count, so 7 are
  // added to the stored 100.
  keys().key('j').key(' ', 4000).key('j', 3000);
  keys().interrupt(SIGTERM, 500);
  const auto result = run(files());
  EXPECT_FALSE(ended);
  // A program stopped by a signal reports 128 plus its number, as shells do: 143 for SIGTERM and
  // 130 for SIGINT.
  EXPECT_EQ(result.status, 128 + SIGTERM);
  EXPECT_EQ(read("vx.rec"), "2 107\n");
}

TEST_F(TutorTest, InterruptBeforeTheMenuLeavesTheRecordAlone) {
  write("vx.rec", "2 100\n");
  keys().interrupt(SIGINT, 100);
  const auto result = run(files());
  EXPECT_EQ(result.status, 128 + SIGINT);
  EXPECT_EQ(read("vx.rec"), "2 100\n");
}

TEST_F(TutorTest, HelpPage) {
  toMenu(keys());
  keys().key('h');
  run(files());
  EXPECT_TRUE(rowsAre(2, {" " + std::string(helpRows[0]), ""}));
  // Entry i of the table belongs in screen row i + 2, starting at column 2.
  for (size_t i = 0; i < helpRows.size(); ++i) {
    const std::string expected = std::string(helpRows[i]);
    EXPECT_EQ(text(2, static_cast<int>(i) + 2, static_cast<int>(expected.size())), expected);
  }
  EXPECT_EQ(at(26, 2, "HELP"), "HELP");
  EXPECT_EQ(at(24, 24, "Press any key to continue"), "Press any key to continue");
  EXPECT_EQ(
      at(2, 5, "upright, place your fingers on the home keys \"A S D F J K L ;\"; Place your"),
      "upright, place your fingers on the home keys \"A S D F J K L ;\"; Place your");
  EXPECT_EQ(attr(2, 4) & 0x0F, 15);
  EXPECT_EQ((attr(2, 4) >> 4) & 7, 1);  // the blue background stays
}

TEST_F(TutorTest, ClosingScreen) {
  toMenu(keys());
  // The '0' leads to the report of the time spent, and the space moves on to the closing screen,
  // where the script runs out.
  keys().key('0').key(' ');
  run(files());
  EXPECT_TRUE(ended);
  EXPECT_EQ(text(1, 1, 1), "╔");
  EXPECT_EQ(text(80, 19, 1), "╝");
  EXPECT_EQ(at(37, 2, "Morvane"), "Morvane");
  EXPECT_EQ(at(30, 3, "Version 4.0"), "Version 4.0");
  EXPECT_EQ(attr(37, 2) & 0x0F, 14);
  EXPECT_EQ(attr(1, 1) & 0x0F, 15);
}

TEST(CommandLine, OptionsAndPositionalArguments) {
  EXPECT_EQ(parseCommandLine({"--help"}).action, CommandLine::Help);
  EXPECT_EQ(parseCommandLine({"a.txt", "--version"}).action, CommandLine::Version);
  // After "--" everything is a file name, even "--help", and the "--" itself is dropped from the
  // list.
  const auto plain = parseCommandLine({"--", "--help", "-x"});
  EXPECT_EQ(plain.action, CommandLine::Tutor);
  EXPECT_EQ(plain.positional, (std::vector<std::string>{"--help", "-x"}));
  const std::string longName(300, 'n');
  EXPECT_EQ(parseCommandLine({longName}).positional.front(), longName);
  EXPECT_NE(usageText().find("vxcourse.txt"), std::string::npos);
  // rfind with position 0 can match only at the start, so this checks the prefix.
  EXPECT_EQ(versionText().rfind("morvane ", 0), 0u);
}
