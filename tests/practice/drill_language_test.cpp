// The drill in the learner's language: a sample in another language gives
// way to the language's own sample and word list; one in the language is
// kept.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/charset.h"
#include "console/scripted.h"
#include "drill_fixture.h"
#include "practice/codelines.h"
#include "practice/drill.h"
#include "practice/drillwords.h"
#include "practice_fixture.h"
#include "support/key_table_loader.h"
#include "support/screen_expect.h"
#include "support/scripted_keys.h"

namespace {

using practicetest::inside;
using practicetest::StrikeFixture;

// Reads in binary so that the bytes of the layout's character set arrive unchanged. A file that
// cannot be opened gives an empty string, not an error.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  sampleStore store(in);
  store.loadSamples();
  std::vector<std::string> lines;
  for (size_t i = 0; i < store.lineCount(); ++i) lines.push_back(store.line(i));
  return lines;
}

// The runs of letters of a line, as the drill writes them.
std::vector<std::string> lettersOf(const std::string& line) {
  std::vector<std::string> words;
  std::string w;
  // The added blank closes a word that ends the line, so nothing has to be pushed after the loop.
  for (const char c : line + " ") {
    if (charset::isLetter(charset::toCodePoint(static_cast<uint8_t>(c)))) {
      w.push_back(c);
    } else if (!w.empty()) {
      words.push_back(w);
      w.clear();
    }
  }
  return words;
}

// The drill's lines as it gives them, one after another.
class OpenDrill : public DrillPractice {
 public:
  using DrillPractice::DrillPractice;
  // Steps the drill to its next line without run or any key, so a test can look at many lines in a
  // loop.
  std::string next() {
    nextSample();
    return sample;
  }
};

class DrillLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream list("/usr/share/dict/ngerman");
    // Skipping in SetUp also keeps the test's body from running, so no test sees an empty german_.
    if (!list) GTEST_SKIP() << "no German word list (wngerman)";
    german_ = readWordList(list, SIZE_MAX);
    germanSample_ = linesOf(MORVANE_SOURCE_DIR "/data/de.txt");
  }
  // Members are built in this order: the German layout is loaded before the console exists and
  // goes after it.
  loadedTemplate de_{fileText(MORVANE_SOURCE_DIR "/data/de.key")};
  ScriptedConsole console_;
  std::vector<std::string> german_;
  std::vector<std::string> germanSample_;
};

TEST_F(DrillLanguageTest, AnEnglishSampleOnTheGermanLayoutGivesGermanWordsFromTheFirstLine) {
  // The two samples must differ in this respect, or the switch checked below would prove nothing.
  EXPECT_FALSE(inLanguage(practicetest::shippedSampleLines(), german_));
  EXPECT_TRUE(inLanguage(germanSample_, german_));

  std::ifstream english(MORVANE_SOURCE_DIR "/data/vx.txt");
  // With no strikes added, each read gives an empty history: the lines are those for someone who
  // has typed nothing yet.
  StrikeFixture person;
  OpenDrill drill(person, english, DrillTarget{});
  drill.setWordList(german_);
  drill.setLanguageSample(germanSample_, true);
  drill.loadSamples();
  EXPECT_TRUE(drill.inLanguageSample());

  // The sample's own words are added because the dictionary may lack some of them, and the drill
  // can draw on both.
  std::set<std::string> known(german_.begin(), german_.end());
  const WordBank germanBank(germanSample_);
  for (const std::string& w : germanBank.words()) known.insert(w);
  std::set<std::string> english_words;
  const WordBank englishBank(practicetest::shippedSampleLines());
  for (const std::string& w : englishBank.words()) english_words.insert(w);
  size_t words = 0, german = 0, englishOnly = 0;
  for (int n = 0; n < 20; ++n) {
    for (const std::string& w : lettersOf(drill.next())) {
      ++words;
      const bool isGerman = known.count(w) > 0;
      if (isGerman) ++german;
      // A word found in both languages counts as German only, so shared words do not raise this
      // count.
      if (!isGerman && english_words.count(w) > 0) ++englishOnly;
    }
  }
  // With no words at all both shares below would hold (0 >= 0 and 0 <= 0), so enough words are
  // required first.
  ASSERT_GT(words, 100u);
  EXPECT_GE(static_cast<double>(german), 0.9 * static_cast<double>(words));
  // Made-up words may happen to be English ones now and then, no more.
  EXPECT_LE(englishOnly * 50, words);
}

TEST_F(DrillLanguageTest, ASampleInTheLanguageIsKept) {
  std::istringstream own(
      "Der Hund und die Katze schlafen heute auf dem Sofa, denn draussen regnet es.\n"
      "Morgen gehen wir alle zusammen in den Wald und suchen Pilze.\n");
  StrikeFixture person;
  OpenDrill drill(person, own, DrillTarget{});
  drill.setWordList(german_);
  // The German sample is on offer here too, so keeping the text is the drill's choice and not for
  // want of another.
  drill.setLanguageSample(germanSample_, true);
  drill.loadSamples();
  EXPECT_FALSE(drill.inLanguageSample());
}

TEST_F(DrillLanguageTest, TheLearnersOwnCodeIsKeptWhateverItsLanguage) {
  CodeText code;
  code.files.push_back({"a.c", codeRows("if (lineCount != maxRows) return readLine(buf);\n"
                                        "while (nextRow->kind == kEnd) skipRow(&row);\n",
                                        4)});
  std::string text;
  for (const std::string& line : codeWordLines(code)) text += line + "\n";
  std::istringstream words(text);
  // If the code passed for German it would be kept anyway, and keepOwnText would go untested.
  ASSERT_FALSE(inLanguage(codeWordLines(code), german_));
  StrikeFixture person;
  OpenDrill drill(person, words, DrillTarget{});
  drill.setWordList(german_);
  drill.setLanguageSample(germanSample_, true);
  drill.keepOwnText();
  drill.loadSamples();
  EXPECT_FALSE(drill.inLanguageSample());
}

// A dictionary whose forms are too many to hold whole counts the words in
// letters beyond ASCII, its own script's, as the language's.
TEST(DrillLanguage, APartOfADictionaryCountsTheWordsOfItsScript) {
  const std::vector<std::string> list = {"haus"};
  // \x81 is ü and \x84 is ä; each escape ends by itself, as n and r are no hex digits.
  const std::vector<std::string> sample = {"Gr\x81n \x84rger Haus"};
  EXPECT_TRUE(inLanguage(sample, list, false));
  // Taken as a whole dictionary, the list can vouch for Haus at most, one word in three, which is
  // too few.
  EXPECT_FALSE(inLanguage(sample, list, true));
  // Plain ASCII words get no such credit, so a partial list does not let English through.
  EXPECT_FALSE(inLanguage({"the cat sat on the mat"}, list, false));
}

TEST(DrillNotice, RowFiveSaysItOnceInPlaceOfTheFocus) {
  const loadedTemplate uk(fileText(MORVANE_SOURCE_DIR "/data/uk.key"));
  ScriptedConsole console;
  std::istringstream text("fall sad lad dad add ask flask salad all as alas lass\n");
  StrikeFixture person;
  DrillPractice drill(person, text, DrillTarget{});
  drill.setNotice("No German word list (wngerman): words of the sample only");
  drill.loadSamples();
  // Esc has to be waiting before run starts, since nothing later in the test gives it a key.
  console.script().key(kEsc);
  drill.run();
  EXPECT_EQ(inside(5), "  No German word list (wngerman): words of the sample only");
  ScriptedConsole again;
  std::istringstream text2("fall sad lad dad add ask flask salad all as alas lass\n");
  OpenDrill next(person, text2, DrillTarget{});
  next.setNotice("said once");
  next.loadSamples();
  // The first line may still show the notice; row 5 is checked only after the second, when it must
  // be gone.
  next.next();
  next.next();
  EXPECT_EQ(inside(5).find("said once"), std::string::npos);
}

}  // namespace
