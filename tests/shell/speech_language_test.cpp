// The tutor's fixed phrases of speech in the voice's language: the shipped
// tables, one file a language, and the one chosen for a voice and a layout.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/phrases.h"
#include "console/spoken.h"
#include "practice/speaking.h"
#include "shell/datafiles.h"
#include "support/key_table_loader.h"

namespace {

// The chosen phrase table belongs to the process, not to one test. Putting the empty table back
// after each test keeps a German or French choice from reaching whatever runs next in the same
// process.
class SpeechLanguageTest : public ::testing::Test {
 protected:
  void TearDown() override { speech::usePhrases({}); }
};

// A file that does not open is reported with its path but does not stop the caller, which goes on
// with whatever table the failed stream gives. The ASSERTs on language and size in the calling
// test do the stopping.
speech::Phrases tableOf(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.is_open()) << path;
  return speech::readPhrases(in);
}

// Keys in a map are unique, so an equal count together with each phrase being found in the English
// table means the two sets of phrases are the same: none left out, none added.
TEST_F(SpeechLanguageTest, EveryShippedTableSaysEveryPhraseOfTheEnglishOne) {
  const std::vector<std::string> files = shippedDataFiles("speech-", ".txt");
  ASSERT_GE(files.size(), 3u);
  const std::string source(MORVANE_SOURCE_DIR);
  const speech::Phrases english = tableOf(source + "/data/speech-en.txt");
  ASSERT_EQ(english.language, "en");
  ASSERT_GT(english.words.size(), 50u);
  // In the English table a phrase is said as itself, which lets that file serve as the list of
  // keys the others are held against.
  for (const auto& [phrase, said] : english.words) EXPECT_EQ(phrase, said);
  std::vector<std::string> languages;
  for (const std::string& file : files) {
    const speech::Phrases table = tableOf(file);
    languages.push_back(table.language);
    ASSERT_EQ(table.words.size(), english.words.size()) << file;
    for (const auto& [phrase, said] : table.words) {
      ASSERT_EQ(english.words.count(phrase), 1u) << file << ": " << phrase;
      EXPECT_FALSE(said.empty()) << file << ": " << phrase;
      // What a phrase is said of has its place in every language.
      EXPECT_EQ(phrase.find("{}") != std::string::npos, said.find("{}") != std::string::npos)
          << file << ": " << phrase;
    }
  }
  // The order is the one in which shippedDataFiles gives the files. A new language has to be added
  // here, in its place.
  EXPECT_EQ(languages, (std::vector<std::string>{"de", "en", "fr"}));
}

TEST_F(SpeechLanguageTest, TheVoiceChoosesTheLanguageElseTheLayout) {
  std::ifstream us(std::string(MORVANE_SOURCE_DIR) + "/data/us.key");
  // Held in a variable to the end of the test, across the expectedText calls below that name a
  // finger.
  const loadedTemplate keys{std::string(std::istreambuf_iterator<char>(us), {})};
  struct Case {
    const char* voice;
    const char* layoutLanguage;
    const char* semicolon;
    // What wordsOf gives for "Das ist.". The word fills the {} of the phrase for a capital, so it
    // follows "groß" in German but comes before "majuscule" in French.
    const char* capital;
    const char* expected;  // expectedText('d')
    // What scoreText(6, 1, 2, 1.0) gives: 6 keys in 1.0 s make 360 a minute, and 5 right of 6 are
    // 83.3, said as 83.
    const char* score;
  };
  // An empty voice leaves the choice to the layout, a voice of a known language wins over a layout
  // of another, and a layout without a table of its own, such as "el", falls back to English.
  const Case cases[] = {
      {"", "de", "Semikolon", "groß Das, ist Punkt", "d, linker Mittelfinger",
       "360 Anschläge pro Minute, 83 Prozent"},
      {"", "fr", "point-virgule", "Das majuscule, ist point", "d, majeur gauche",
       "360 frappes par minute, 83 pour cent"},
      {"German", "fr", "Semikolon", "groß Das, ist Punkt", "d, linker Mittelfinger",
       "360 Anschläge pro Minute, 83 Prozent"},
      {"fr-FR", "de", "point-virgule", "Das majuscule, ist point", "d, majeur gauche",
       "360 frappes par minute, 83 pour cent"},
      // A voice of no known language leaves the layout's.
      {"mbrola-x1", "de", "Semikolon", "groß Das, ist Punkt", "d, linker Mittelfinger",
       "360 Anschläge pro Minute, 83 Prozent"},
      {"", "en-GB", "semicolon", "capital Das, ist full stop", "d, left middle finger",
       "360 keys a minute, 83 percent"},
      {"", "el", "semicolon", "capital Das, ist full stop", "d, left middle finger",
       "360 keys a minute, 83 percent"},
  };
  for (const Case& c : cases) {
    choosePhrases(c.voice, c.layoutLanguage);
    const std::string asked = std::string(c.voice) + " / " + c.layoutLanguage;
    EXPECT_EQ(speech::nameOf(U';'), c.semicolon) << asked;
    EXPECT_EQ(speech::wordsOf("Das ist."), c.capital) << asked;
    EXPECT_EQ(expectedText('d'), c.expected) << asked;
    EXPECT_EQ(scoreText(6, 1, 2, 1.0), c.score) << asked;
  }
}

TEST(Phrases, ATableIsReadAsWrittenAndNamesItsLanguage) {
  // The comment line has an = of its own, to show that the # is looked at first. The other lines
  // bring capitals, blanks round a comma, trailing blanks, a carriage return and a line with no =
  // at all.
  std::istringstream in(
      "# a comment = not a phrase\n"
      "language = DE\n"
      "names = German , deutsch\n"
      "\n"
      "space = Leerzeichen  \r\n"
      "capital {} = groß {}\n"
      "no separator here\n");
  const speech::Phrases t = speech::readPhrases(in);
  EXPECT_EQ(t.language, "de");
  EXPECT_EQ(t.names, (std::vector<std::string>{"german", "deutsch"}));
  EXPECT_EQ(t.words, (std::map<std::string, std::string, std::less<>>{{"space", "Leerzeichen"},
                                                                      {"capital {}", "groß {}"}}));
  // The code or name must end where the voice's name ends or at a character such as -, _ or +, so
  // "de-AT" is German and "den" is not. Case does not count.
  for (const auto& [name, speaks] : std::vector<std::pair<const char*, bool>>{{"de", true},
                                                                              {"de-AT", true},
                                                                              {"DE_de", true},
                                                                              {"german+max", true},
                                                                              {"Deutsch", true},
                                                                              {"den", false},
                                                                              {"", false},
                                                                              {"-de", false}})
    EXPECT_EQ(speech::speaksFor(t, name), speaks) << name;
}

}  // namespace
