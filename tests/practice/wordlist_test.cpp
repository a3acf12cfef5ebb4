#include "practice/wordlist.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/charset.h"
#include "keyboard/keytable.h"
#include "support/key_table_loader.h"
#include "support/temp_folder.h"

namespace {

std::string utf8Of(const std::string& codes) { return charset::toUtf8(codes); }

// A keyboard of one row, a key for each letter.
std::string keysFor(std::u32string_view letters) {
  std::string t = "0 0 0 0 " + std::to_string(letters.size());
  for (const char32_t c : letters) t += " " + std::to_string(static_cast<uint32_t>(c)) + " 0 1";
  for (size_t i = 0; i < letters.size(); ++i) t += " 7 7";
  return t + " 0 0 0 7 10 14 12 13 15 11 6 2 5\n";
}

class HunspellWords : public ::testing::Test {
 protected:
  void TearDown() override { charset::reset(); }
  std::string write(const std::string& name, const std::string& text) {
    return folder_.write(name, text);
  }
  testsupport::TempFolder folder_{"hunspell"};
};

// The stems before the affix flags, decoded by the .aff's SET, in the
// tutor's character set; names, abbreviations and words with a character
// the keyboard lacks left out.
TEST_F(HunspellWords, StemsInTheEncodingTheAffixFileNames) {
  std::optional<loadedTemplate> keys;
  keys.emplace(keysFor(U"абвгдежзийклмнопрстуфхцчшщъыьэюяё"));
  write("ru_RU.aff", "SET UTF-8\nTRY оеаинтсрвлкмдпуяызъбгчйхжюшцщэфё\n");
  const std::string dic = write("ru_RU.dic", "5\nдом/ABC\nМосква/L\nкот\nхлеб/Q\nsoft/Z\n");
  std::vector<std::string> got;
  for (const std::string& w : wordlist::wordsOf(dic, 10)) got.push_back(utf8Of(w));
  EXPECT_EQ(got, (std::vector<std::string>{"дом", "кот", "хлеб"}));

  // Greek in ISO 8859-7 (σπίτι/A, θάλασσα), the tonos taken off where the
  // keyboard has no key for it.
  keys.emplace(keysFor(U"αβγδεζηθικλμνξοπρστυφχψωςάέ"));
  write("el_GR.aff", "SET ISO8859-7\n");
  const std::string greek =
      write("el_GR.dic", "2\n\xf3\xf0\xdf\xf4\xe9/A\n\xe8\xdc\xeb\xe1\xf3\xf3\xe1\n");
  got.clear();
  for (const std::string& w : wordlist::wordsOf(greek, 10)) got.push_back(utf8Of(w));
  EXPECT_EQ(got, (std::vector<std::string>{"σπιτι", "θάλασσα"}));

  write("xx_XX.aff", "SET KOI8-R\n");
  EXPECT_TRUE(wordlist::wordsOf(write("xx_XX.dic", "1\nabc\n"), 10).empty())
      << "an encoding not read";
  EXPECT_TRUE(wordlist::wordsOf(folder_.file("none.dic"), 10).empty());
}

// How the .aff and the lines of the .dic are read, under a Latin keyboard
// with ß, ü and the apostrophe: SET only at a line's start, Latin-1 without
// one, stems of letters alone, and only whole lines however the reading
// steps through the file.
TEST_F(HunspellWords, TheAffixFilesSetAndTheDictionarysWholeStems) {
  std::optional<loadedTemplate> keys;
  // A template gives code page 437's characters by their codes: ß 225, ü 129.
  keys.emplace(keysFor(U"abcdefghijklmnopqrstuvwxyz'2\u00e1\u0081"));
  struct Case {
    const char* what;
    std::string aff, dic;
    size_t count;
    std::vector<std::string> words;  // as UTF-8
  };
  const std::vector<Case> cases = {
      {"no SET: Latin-1",
       "TRY abc\n",
       "2\nstra\xdf"
       "e/X\n\xfc"
       "ber\n",
       10,
       {"straße", "über"}},
      {"SET only at a line's start",
       "# SET UTF-8\n",
       "1\n\xfc"
       "ber\n",
       10,
       {"über"}},
      {"stems of letters alone", "SET UTF-8\n", "3\ncan't\nb2b\nbeer/Z\n", 10, {"beer"}},
      // Four tries in a file of long lines: each lands inside a word and
      // takes the next whole line, never the rest of the one it fell in.
      {"whole lines after a seek",
       "SET UTF-8\n",
       "4\nhellohellohello\nworldworldworld\nappleappleapple\nlemonlemonlemon\n",
       2,
       {"worldworldworld", "appleappleapple"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("xx_XX.aff", c.aff);
    std::vector<std::string> got;
    for (const std::string& w : wordlist::wordsOf(write("xx_XX.dic", c.dic), c.count))
      got.push_back(utf8Of(w));
    EXPECT_EQ(got, c.words);
  }
}

// A stem's flags give its inflected forms: suffixes where their condition
// holds at the end (a class of letters, one left out), prefixes, and both
// together only where both rules allow it.
TEST_F(HunspellWords, StemsExpandedByTheirAffixRules) {
  const loadedTemplate keys(keysFor(U"абвгдежзийклмнопрстуфхцчшщъыьэюяё"));
  write("ru_RU.aff",
        "SET UTF-8\n"
        "SFX I Y 4\n"
        "SFX I   а    ы    [^гхкжшщч]а\n"
        "SFX I   а    е    а\n"
        "SFX I   а    и    [гхкжшщч]а\n"
        "SFX I   0    ми   а\n"
        "PFX P Y 1\n"
        "PFX P   0    по   .\n"
        "SFX N N 1\n"
        "SFX N   0    ок   т\n");
  const std::string dic = write("ru_RU.dic", "3\nвода/IP\nрука/I\nкот/NP\n");
  std::set<std::string> got;
  for (const std::string& w : wordlist::wordsOf(dic, 100)) got.insert(utf8Of(w));
  EXPECT_EQ(got, (std::set<std::string>{"вода", "воды", "воде", "водами", "повода", "поводы",
                                        "поводе", "поводами", "рука", "руке", "руки", "руками",
                                        "кот", "коток", "покот"}));
}

TEST_F(HunspellWords, TheDictionaryOfTheFirstLanguageThatHasOne) {
  write("el_GR.dic", "0\n");
  write("ru_RU.dic", "0\n");
  EXPECT_EQ(wordlist::dictionaryFor({"uk", "ru"}, folder_.path().string()),
            folder_.file("ru_RU.dic"));
  EXPECT_EQ(wordlist::dictionaryFor({"el"}, folder_.path().string()), folder_.file("el_GR.dic"));
  EXPECT_EQ(wordlist::dictionaryFor({"de"}, folder_.path().string()), "");
}

// The installed dictionaries give words quickly, however large they are.
TEST(InstalledWordList, RussianAndGreekWordsInAFewMilliseconds) {
  for (const auto& [language, letters] : {std::pair{"ru", U"абвгдежзийклмнопрстуфхцчшщъыьэюяё"},
                                          std::pair{"el", U"αβγδεζηθικλμνξοπρστυφχψως"}}) {
    const std::string dic = wordlist::dictionaryFor({language});
    if (dic.empty()) GTEST_SKIP() << "no hunspell dictionary for " << language;
    const loadedTemplate keys(keysFor(letters));
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::string> words = wordlist::wordsOf(dic, 1500);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    EXPECT_GT(words.size(), 500u) << language;
    EXPECT_LT(ms, 200) << language;
    std::cout << language << ": " << words.size() << " words in " << ms << " ms\n";
  }
}

}  // namespace
