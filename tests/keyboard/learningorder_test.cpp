// The learning order: a person starts on the keys their fingers rest on and
// goes outwards from there, whatever the layout.

#include "keyboard/learningorder.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

#include "base/cp437.h"
#include "keyboard/keytable.h"
#include "support/key_table_loader.h"

namespace {

class ShippedLayoutOrder : public ::testing::Test {
 protected:
  static void load(const std::string& name) {
    resetKeyTable();
    std::ifstream in(std::string(MORVANE_SOURCE_DIR "/data/") + name);
    ASSERT_TRUE(in.is_open()) << name;
    loadTemplate(in);
  }
  void TearDown() override { resetKeyTable(); }
};

TEST_F(ShippedLayoutOrder, EachLayoutStartsOnItsOwnHomeRow) {
  struct Case {
    const char* layout;
    std::string firstEight;
  };
  const Case cases[] = {
      {"uk.key", "fjdksla;"},      {"us.key", "fjdksla;"},
      {"de.key", "fjdksla\x94"},  // the o umlaut under the right little finger
      {"fr.key", "fjdkslqm"},      {"dvorak.key", "uhetonas"},
      {"colemak.key", "tnseriao"}, {"colemakdh.key", "tnseriao"},
      {"workman.key", "tnhesoai"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    load(c.layout);
    EXPECT_EQ(homeRow(), 3);
    EXPECT_EQ(learningOrder().substr(0, 8), c.firstEight);
  }
}

TEST_F(ShippedLayoutOrder, UkGoesRowByRowByReachAndEndsOnTheShiftedCharacters) {
  load("uk.key");
  // Home row: own keys from the index fingers out, then the index fingers'
  // inward reach and the little finger's outward reach. Then the row above,
  // the row below and the digit row the same way; then capitals and the
  // shifted symbols (the pound and not signs as their code page 437 codes).
  EXPECT_EQ(learningOrder(),
            "fjdksla;gh'#"
            "rueiwoqpty[]"
            "vmc,x.z/bn\\"
            "4738291056`-="
            "FJDKSLAGHRUEIWOQPTYVMCXZBN"
            ":@~{}<>?|$&\x9c*\"(!)%^\xaa_+");
}

TEST_F(ShippedLayoutOrder, EveryCharacterOfTheLayoutComesOnce) {
  for (const char* layout : {"uk.key", "de.key", "fr.key", "dvorak.key", "workman.key"}) {
    SCOPED_TRACE(layout);
    load(layout);
    const std::string order = learningOrder();
    for (int e = 0; e < entryCount; ++e) {
      const int32_t ch = keyTable[static_cast<size_t>(e)].character;
      if (ch <= 32) continue;
      // The order is in the console's character set.
      const char code =
          static_cast<char>(cp437::fromUnicode(static_cast<char32_t>(ch)).value_or(0));
      EXPECT_EQ(std::count(order.begin(), order.end(), code), 1) << ch;
    }
  }
}

// A template whose third row is not a home row: the row carrying the most
// letters is taken, and a row of no keys at all changes nothing.
TEST(LearningOrder, AnUnclearHomeRowIsTheRowWithTheMostLetters) {
  loadedTemplate keys(R"(
    0 0 0 0
    2  49 33 14  50 34 13   7 7 7 7
    8  97 65 4  115 83 3  100 68 2  102 70 1  106 74 6  107 75 7  108 76 8  59 58 19
       7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7
    2  113 81 4  119 87 3   7 7 7 7
    0
    2 3 4 5 6 7 10 11 12 13)");
  EXPECT_EQ(homeRow(), 2);
  // Home row (row 2), the row above it (row 1, also the digit row), then
  // the row below it (ring finger before little finger); then the capitals
  // and the symbols, in the order of their keys.
  EXPECT_EQ(learningOrder(), "fjdksla;21wqFJDKSLAWQ:\"!");
}

TEST(LearningOrder, AnEmptyTableHasNoOrder) {
  loadedTemplate nothing("0 0 0 0 0 0 0 0");
  EXPECT_EQ(homeRow(), 0);
  EXPECT_EQ(learningOrder(), "");
}

}  // namespace

namespace {

// Letter frequencies of English text in per mille.
std::array<double, 256> englishWeights() {
  std::array<double, 256> w{};
  const std::pair<char, double> letters[] = {
      {'e', 127}, {'t', 91}, {'a', 82}, {'o', 75}, {'i', 70}, {'n', 67}, {'s', 63},
      {'h', 61},  {'r', 60}, {'d', 43}, {'l', 40}, {'c', 28}, {'u', 28}, {'m', 24},
      {'w', 24},  {'f', 22}, {'g', 20}, {'y', 20}, {'p', 19}, {'b', 15}, {'v', 10},
      {'k', 8},   {'j', 2},  {'x', 2},  {'q', 1},  {'z', 1}};
  for (const auto& [c, n] : letters) w[static_cast<uint8_t>(c)] = n;
  return w;
}

TEST_F(ShippedLayoutOrder, TheDrillTakesTheMostUsedLettersFirstWeighedByReachWithTwoVowels) {
  struct Case {
    const char* layout;
    std::string firstSix;
  };
  // QWERTY: a s h d of the home row hold their own against e and t above
  // it. AZERTY's home row has no vowel: e and a come from the row above.
  const Case cases[] = {
      {"uk.key", "eashtd"},
      {"dvorak.key", "etoahn"},
      {"colemak.key", "etnasi"},
      {"fr.key", "eshtdi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    load(c.layout);
    const std::string order = frequencyOrder(englishWeights(), 6);
    EXPECT_EQ(order.substr(0, 6), c.firstSix);
    // Every letter, then everything else in the course's order.
    std::string rest;
    for (char ch : learningOrder())
      if (order.substr(0, 26).find(ch) == std::string::npos) rest.push_back(ch);
    EXPECT_EQ(order.substr(26), rest);
  }
}

// Letters used alike: a finger's key on the row above the home row comes
// before its key on the row below.
TEST_F(ShippedLayoutOrder, TheRowAboveTheHomeRowWeighsMoreThanTheRowBelow) {
  load("uk.key");
  std::array<double, 256> same{};
  for (char c = 'a'; c <= 'z'; ++c) same[static_cast<uint8_t>(c)] = 1;
  const std::string order = frequencyOrder(same, 6);
  for (const std::string above_below : {"rv", "um", "wx"}) {
    SCOPED_TRACE(above_below);
    EXPECT_LT(order.find(above_below[0]), order.find(above_below[1])) << order;
  }
}

TEST_F(ShippedLayoutOrder, TwoVowelsAreAmongTheFirstKeysEvenWhenTheyAreRare) {
  load("uk.key");
  std::array<double, 256> w = englishWeights();
  // Vowels made rare: the most used of them still take two of the six places.
  for (char v : std::string("aeiouy")) w[static_cast<uint8_t>(v)] = 1;
  w['e'] = 3;
  w['a'] = 2;
  const std::string six = frequencyOrder(w, 6).substr(0, 6);
  EXPECT_NE(six.find('e'), std::string::npos) << six;
  EXPECT_NE(six.find('a'), std::string::npos) << six;
  EXPECT_EQ(unshiftedOf('T'), 't');
  EXPECT_EQ(unshiftedOf('t'), 0);
  EXPECT_EQ(unshiftedOf(':'), ';');
  EXPECT_TRUE(isVowel(0x82));   // e acute
  EXPECT_FALSE(isVowel(0x87));  // c cedilla
}

}  // namespace
