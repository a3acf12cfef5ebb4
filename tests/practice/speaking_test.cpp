#include "practice/speaking.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/speech.h"
#include "practice/modes.h"
#include "practice/score.h"
#include "practice_fixture.h"
#include "support/scripted_keys.h"

namespace {

using Said = std::vector<std::string>;

constexpr char kBackspace = 8;
const std::string kCut(RecordingSpeech::kCut);

class SpeakingTest : public practicetest::PracticeTest {
 protected:
  void TearDown() override { console::setScreenReader(false); }
};

TEST_F(SpeakingTest, ExpectedCharactersAreSaidWithTheFingerThatStrikesThem) {
  struct Case {
    int16_t code;
    const char* said;
  };
  const Case cases[] = {
      {'d', "d, left middle finger"},
      {'D', "capital D, left middle finger"},
      {'a', "a, left little finger"},
      {'j', "j, right index finger"},
      {'.', "full stop, right ring finger"},
      {' ', "space, right thumb"},
      {'!', "exclamation mark, left little finger"},
      {';', "semicolon"},  // no key of this keyboard gives it
  };
  for (const Case& c : cases) EXPECT_EQ(expectedText(c.code), c.said) << c.code;
  const std::pair<int16_t, const char*> fingers[] = {{0, "left thumb"},  {4, "left little finger"},
                                                     {5, "right thumb"}, {9, "right little finger"},
                                                     {10, ""},           {-1, ""}};
  for (const auto& [f, name] : fingers) EXPECT_EQ(fingerName(f), name);
}

TEST_F(SpeakingTest, ALineIsSaidWordByWordAndARepeatedWordWithItsCount) {
  const std::pair<const char*, const char*> cases[] = {
      {"The cat's hat.", "capital The, cat apostrophe s, hat full stop"},
      {"fj fj fj fj", "fj, 4 times"},
      {"no no way", "no, no, way"},
      {"a a a b a", "a, 3 times, b, a"},
      {"  ", ""},
  };
  for (const auto& [line, said] : cases) EXPECT_EQ(spokenLine(line), said) << line;
}

TEST_F(SpeakingTest, ALineWithTwoErrorsAndARubOutIsSaidInOrderWithItsCutOffs) {
  std::istringstream file("dad as\n");
  sentencePractice mode(file);
  mode.loadSamples();
  RecordedSpeech speech;
  // The watch, started after the first key's beep, reads 1 s at the last key.
  script().key('d');
  script().key('x', 1050);  // wrong: a was expected
  script().key(kBackspace);
  script().type("ad a");
  script().key('x');  // wrong: s was expected; the line is done
  script().key(' ');  // the score shows, and the next line
  script().key(kEsc);
  mode.run();
  EXPECT_EQ(script().keysLeft(), 0u);
  EXPECT_EQ(speech.said(),
            (Said{
                kCut, "Sentence Practice", "Press Esc to exit or Enter to go to the next sample",
                "dad, as", kCut, "a, left little finger", kCut, "x",  // rubbed out
                kCut, "s, left ring finger", "360 keys a minute, 83 percent",
                "line done, press a key", kCut,
                "dad, as",  // the next line cuts in
            }));
}

TEST_F(SpeakingTest, TabStartingALineAgainSaysTheLineAgain) {
  std::istringstream file("dad as\n");
  sentencePractice mode(file);
  mode.loadSamples();
  RecordedSpeech speech;
  script().key('x').key(9).key(kEsc);
  mode.run();
  EXPECT_EQ(speech.said(),
            (Said{kCut, "Sentence Practice", "Press Esc to exit or Enter to go to the next sample",
                  "dad, as", kCut, "d, left middle finger", kCut, "dad, as"}));
}

TEST_F(SpeakingTest, TheLetterDrillSaysItsPromptAndEchoesTheLettersChosen) {
  letterPractice mode;
  RecordedSpeech speech;
  script().type("fj").key(kBackspace).key(13);  // the line: "f f f ..."
  script().key(kEsc);                           // leaves the line
  script().key(kEsc);                           // and the mode
  mode.run();
  const std::string line = "f, 39 times";
  const Said said = speech.said();
  ASSERT_GE(said.size(), 12u);
  EXPECT_EQ(
      Said(said.begin(), said.begin() + 12),
      (Said{kCut, "Letter Practice", "Input the letters you want to practice, then press Enter",
            "Press ESC to exit", kCut, "f", kCut, "j", kCut, "j", kCut, line}));
}

TEST_F(SpeakingTest, TheCourseSaysItsPlaceAndItsChoicesAndTextPracticeItsLinesAndScore) {
  {
    std::istringstream file("fdsa\njkl\n");
    coursePractice mode(file, 1);
    mode.loadSamples();
    RecordedSpeech speech;
    script().key(' ');   // the next line
    script().key(kEsc);  // leaves the line
    script().key(kEsc);  // and the course
    mode.run();
    const std::string choices =
        "What do you like? Please press 'C' to practise the current, 'L' to do the last one, 'J' "
        "to "
        "jump, Space to do the next, Esc to exit.";
    EXPECT_EQ(speech.said(), (Said{kCut, "Course", "Press Esc to exit", "The current line: 1",
                                   choices, "The current line: 2", kCut, "jkl", choices}));
  }
  freshConsole();
  std::istringstream file("ab\ncd\n");
  textPractice mode(file);
  mode.loadSamples();
  RecordedSpeech speech;
  script().randoms({0});
  script().type("2").key(kEnter);  // two lines
  script().key('a').key('b', 1050).key(' ');
  script().type("cd").key(' ');
  script().key(' ');  // the score shows; one more key leaves
  mode.run();
  EXPECT_EQ(speech.said(), (Said{kCut, "How many lines would you practise?", kCut, "2", kCut, "ab",
                                 "line done, press a key", kCut, "cd", "line done, press a key",
                                 kCut, "240 keys a minute, 100 percent"}));
}

TEST_F(SpeakingTest, TextPracticeSaysHowManyLinesMoreThePageLeavesAsItShowsIt) {
  std::istringstream file("aa\nbb\ncc\ndd\nee\nff\ngg\nhh\nii\njj\nkk\nll\n");
  textPractice mode(file);
  mode.loadSamples();
  RecordedSpeech speech;
  script().randoms({0});
  script().type("12").key(kEnter);
  script().type("aa").key(' ');
  script().key(kEsc);
  mode.run();
  // The first line follows the row without a cut, as a hint follows its title.
  EXPECT_EQ(speech.said(),
            (Said{kCut, "How many lines would you practise?", kCut, "1", kCut, "2", kCut,
                  "There are more 2 lines to go on", "aa", "line done, press a key", kCut, "bb"}));
}

int changedCells(const Screen& a, const Screen& b) {
  int n = 0;
  for (int y = 1; y <= Screen::kHeight; ++y)
    for (int x = 1; x <= Screen::kWidth; ++x)
      if (a.cell(x, y) != b.cell(x, y)) ++n;
  return n;
}

TEST_F(SpeakingTest, ForAScreenReaderEachKeyChangesOnlyItsEchoAndTheCursorStaysWhereTheNextGoes) {
  for (const bool reader : {false, true}) {
    SCOPED_TRACE(reader);
    freshConsole();
    console::setScreenReader(reader);
    std::istringstream file("dad as\n");
    sentencePractice mode(file);
    mode.loadSamples();
    auto seen = std::make_shared<std::vector<Screen>>();
    ScriptedPlatform& s = script();
    // The bell of a terminal window starts the timing: no wait in the line.
    s.setCanSound(false);
    for (const char k : std::string("daxd")) {
      // Due at the wait for the key, once the one before is answered.
      s.action([&s, seen] { seen->push_back(s.lastPresented()); }, 50);
      s.key(static_cast<uint8_t>(k), 50);
    }
    s.action([&s, seen] { seen->push_back(s.lastPresented()); }, 50);
    s.key(kEsc, 50);
    mode.run();
    ASSERT_EQ(seen->size(), 5u);
    for (size_t i = 1; i < seen->size(); ++i) {
      const int changed = changedCells((*seen)[i - 1], (*seen)[i]);
      if (reader) {
        EXPECT_EQ(changed, 1) << "key " << i;  // the echo alone
      } else {
        EXPECT_GT(changed, 1) << "key " << i;  // and the key and finger lit
      }
      // Typing row 9 from column 2: the cursor where the next character goes.
      EXPECT_EQ((*seen)[i].cursorX(), 2 + static_cast<int>(i)) << "key " << i;
      EXPECT_EQ((*seen)[i].cursorY(), 9);
    }
  }
}

TEST_F(SpeakingTest, ForAScreenReaderTheLettersChosenLightNoKey) {
  console::setScreenReader(true);
  letterPractice mode;
  script().type("fj");
  script().action([] {
    EXPECT_EQ(practicetest::litKeys(), "");
    EXPECT_EQ(practicetest::litFinger(), -1);
  });
  script().key(kEsc);
  mode.run();
  EXPECT_EQ(practicetest::inside(8), "");  // left before a line was made
}

TEST_F(SpeakingTest, ForAScreenReaderTheScoreIsOnePlainLine) {
  console::setScreenReader(true);
  showScoreRow({7, 21}, 100, 0, 20, 5);  // 1200 keys a minute: the remark too
  EXPECT_EQ(practicetest::inside(21),
            "     Keys/min: 1200  Accuracy: 100%  WPM: 240 Could you really type so fast?");
  for (int x = 7; x < 7 + 72; ++x)
    EXPECT_EQ(testsupport::attr(x, 21) & 0x0F, color::lightGrey) << x;
  // Too long for the row: moved to its start, the remark giving way at the frame.
  showScoreRow({9, 14, true, true}, 100, 0, 20, 5);
  EXPECT_EQ(testsupport::row(14),
            "Keys/min: 1200  Accuracy: 100%  WPM: 240  Words: 20 Could you really type so fa");
  EXPECT_EQ(practicetest::inside(15), "");
  // Text practice's score, with its words, where it always stands.
  clearScreen();
  showScoreRow({9, 14, true, true}, 100, 10, 20, 60);
  EXPECT_EQ(practicetest::inside(14), "       Keys/min: 100  Accuracy: 90%  WPM: 20  Words: 20");
}

}  // namespace
