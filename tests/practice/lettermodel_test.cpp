// The letter model and the drill's words: made-up words that follow the
// letters of real words, word lists read as the system ships them.

#include "practice/lettermodel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/scripted.h"
#include "practice/drillwords.h"

namespace {

const std::vector<std::string> kWords = {"salad", "lass", "flask", "fall", "dad",   "sad",
                                         "desk",  "lead", "deal",  "leaf", "fades", "skiff"};

LetterModel modelOf(const std::vector<std::string>& words) {
  LetterModel m;
  for (const std::string& w : words) m.add(w, 1);
  return m;
}

TEST(LetterModel, MadeUpWordsUseTheKeysInHoldTheFocusAndFollowTheWordsLetterPairs) {
  ScriptedConsole console;
  const LetterModel model = modelOf(kWords);
  std::set<std::string> pairs, starts;
  for (const std::string& w : kWords) {
    starts.insert(w.substr(0, 1));
    for (size_t i = 0; i + 1 < w.size(); ++i) pairs.insert(w.substr(i, 2));
  }
  const KeySet keys = keySetOf("asdfl");
  for (const uint8_t focus : {uint8_t{0}, uint8_t{'f'}, uint8_t{'d'}}) {
    for (int n = 0; n < 100; ++n) {
      const std::string word = model.makeWord(keys, focus);
      SCOPED_TRACE(word);
      ASSERT_GE(word.size(), LetterModel::kShortest);
      ASSERT_LE(word.size(), LetterModel::kLongest);
      EXPECT_EQ(word.find_first_not_of("asdfl"), std::string::npos);
      if (focus != 0) {
        EXPECT_NE(word.find(static_cast<char>(focus)), std::string::npos);
      }
      EXPECT_TRUE(starts.count(word.substr(0, 1)));
      for (size_t i = 0; i + 1 < word.size(); ++i) EXPECT_TRUE(pairs.count(word.substr(i, 2)));
      for (size_t i = 2; i < word.size(); ++i)
        EXPECT_FALSE(word[i] == word[i - 1] && word[i] == word[i - 2]);
    }
  }
}

TEST(LetterModel, AWordCanBeMadeToBeginWithALetterAndNoneIsMadeWhereNoneFits) {
  ScriptedConsole console;
  const LetterModel model = modelOf(kWords);
  for (int n = 0; n < 20; ++n) EXPECT_EQ(model.makeWord(keySetOf("asdfl"), 0, 'l').front(), 'l');
  // No word of the list begins with either of these letters.
  EXPECT_EQ(model.makeWord(keySetOf("ki")), "");
  EXPECT_EQ(LetterModel().makeWord(keySetOf("asdfl")), "");
}

// Where the longest context never led on (no word begins "ab"), the model
// backs off to a shorter one that did.
TEST(LetterModel, AnUnseenContextBacksOffToAShorterOne) {
  ScriptedConsole console;
  EXPECT_EQ(modelOf({"cabcd"}).makeWord(keySetOf("abcd"), 0, 'a'), "abcd");
}

// Words that run one letter three times are what the model learned most, yet
// no made-up word does.
TEST(LetterModel, NoMadeUpWordHasALetterThreeTimesRunning) {
  ScriptedConsole console;
  const LetterModel model = modelOf({"aaaa", "aaaa", "baaab"});
  size_t made = 0;
  for (int n = 0; n < 50; ++n) {
    const std::string word = model.makeWord(keySetOf("ab"));
    if (word.empty()) continue;
    ++made;
    EXPECT_EQ(word.find("aaa"), std::string::npos) << word;
    EXPECT_EQ(word.find("bbb"), std::string::npos) << word;
  }
  EXPECT_GT(made, 25u);
}

TEST(LetterModel, WordsOfTheLanguageCostFewerBitsThanTheSameLettersShuffled) {
  const LetterModel model = modelOf(kWords);
  const KeySet keys = keySetOf("asdflek");
  const double real = model.bitsPerCharacter({"sad", "flask", "lead"}, keys);
  const double shuffled = model.bitsPerCharacter({"dsa", "kslaf", "dael"}, keys);
  EXPECT_LT(real, shuffled);
  // Smoothing: a letter never seen after its context still costs finite bits.
  EXPECT_LT(shuffled, 20.0);
  EXPECT_LT(model.surprise("sad"), model.surprise("dsa"));
}

TEST(LetterModel, TheSameRandomNumbersGiveTheSameWords) {
  const LetterModel model = modelOf(kWords);
  std::vector<std::string> first, second;
  {
    ScriptedConsole console;
    for (int n = 0; n < 10; ++n) first.push_back(model.makeWord(keySetOf("asdfl"), 'a'));
  }
  {
    ScriptedConsole console;
    for (int n = 0; n < 10; ++n) second.push_back(model.makeWord(keySetOf("asdfl"), 'a'));
  }
  EXPECT_EQ(first, second);
}

TEST(WordList, ReadsWordsOfThreeToTenLettersInTheConsolesCharacterSet) {
  std::istringstream list(
      "42\n"              // a hunspell count line
      "Haus/SN\n"         // hunspell flags
      "caf\xc3\xa9\n"     // UTF-8
      "na\xefve\n"        // Latin-1
      "it\n"              // too short
      "extraordinary\n"   // too long
      "cat's\n"           // not letters alone
      "xxiii\n"           // a Roman numeral
      "xxiv\n"            // another
      "mild\n"            // of the same letters, no numeral
      "\xe0\x81\xa1pe\n"  // an overlong "a" is no UTF-8, nor a Latin-1 word (U+0081)
      "dog\r\n");         // a DOS line end
  EXPECT_EQ(readWordList(list),
            (std::vector<std::string>{"Haus", "caf\x82", "na\x8bve", "mild", "dog"}));
  std::istringstream many("one\ntwo\nsix\nten\nfig\nyew\n");
  EXPECT_EQ(readWordList(many, 3), (std::vector<std::string>{"one", "six", "fig"}));
}

// A long list spread evenly keeps one word in two here; a letter that few
// of the kept words hold keeps its shortest words too, in the list's order,
// and a letter the spread holds often enough gets nothing more.
TEST(WordList, ALetterFewWordsHoldKeepsItsShortestWordsWhenTheListIsSpread) {
  constexpr size_t kLeast = 2;
  constexpr size_t kLimit = kLeast * DrillWords::kRareShare;
  struct Case {
    const char* what;
    std::vector<std::pair<size_t, std::string>> placed;  // at these places of the list
    std::vector<std::string> added;                      // kept beyond the even spread
  };
  const std::vector<Case> cases = {
      {"none in the spread", {{1, "xenophobes"}, {3, "fox"}, {5, "axe"}}, {"fox", "axe"}},
      {"one in the spread, a long one",
       {{0, "xenophobes"}, {3, "fox"}, {5, "axe"}},
       {"fox", "axe"}},
      {"enough in the spread", {{0, "xenophobes"}, {2, "fox"}, {5, "axe"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every word but the placed ones holds the same letters, none an x.
    std::vector<std::string> list(2 * kLimit, "abefhnops");
    for (const auto& [at, word] : c.placed) list[at] = word;
    std::vector<std::string> even;
    for (size_t i = 0; i < list.size(); i += 2) even.push_back(list[i]);
    const std::vector<std::string> spread = spreadEvenly(list, kLimit);
    std::vector<std::string> beyond;
    size_t next = 0;
    for (const std::string& w : spread) {
      if (next < even.size() && w == even[next]) {
        ++next;
        continue;
      }
      beyond.push_back(w);
    }
    EXPECT_EQ(next, even.size());
    EXPECT_EQ(beyond, c.added);
  }
}

TEST(DrillWords, TheTextsWordsComeFirstAndTheListFillsInWhenTooFewFit) {
  const DrillWords words({"sad lad sad dad the sea"},
                         {"salad", "flask", "alas", "fads", "lass", "zebra"});
  auto names = [](const std::vector<FittingWord>& fit) {
    std::set<std::string> out;
    for (const FittingWord& w : fit) out.insert(*w.word);
    return out;
  };
  const KeySet keys = keySetOf("asdlfk");
  // Three of the text's words fit: the list's words that fit join them.
  EXPECT_EQ(names(words.wordsWithin(keys)),
            (std::set<std::string>{"sad", "lad", "dad", "salad", "flask", "alas", "fads", "lass"}));
  // Enough of the text's: the list stays out.
  EXPECT_EQ(names(words.wordsWithin(keys, 0, 3)), (std::set<std::string>{"sad", "lad", "dad"}));
  // With a focus, only the words that hold it.
  EXPECT_EQ(names(words.wordsWithin(keys, 'f')), (std::set<std::string>{"flask", "fads"}));
  // sad occurs twice: it weighs two to the power of kFrequencyPower.
  for (const FittingWord& w : words.wordsWithin(keys, 0, 3))
    EXPECT_DOUBLE_EQ(w.weight, *w.word == "sad" ? std::pow(2.0, DrillWords::kFrequencyPower) : 1.0);
  EXPECT_TRUE(words.isReal("zebra"));
  EXPECT_TRUE(words.isReal("the"));
  EXPECT_FALSE(words.isReal("zeb"));
  EXPECT_TRUE(words.carries('z'));
  EXPECT_FALSE(words.carries('q'));
}

}  // namespace
