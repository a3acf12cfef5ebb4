// A new person on every shipped layout, typing every drill line right at a
// key every 70 ms: the lines read as words from the first one, the focus
// key is in each, and the keys keep coming in.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/scripted.h"
#include "drill_fixture.h"
#include "keyboard/learningorder.h"
#include "practice/drillline.h"
#include "practice/drillplan.h"
#include "practice/drillwords.h"
#include "practice/samples.h"
#include "support/key_table_loader.h"

namespace {

// Reads in binary so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The word without the punctuation around it; empty for a number.
std::string core(const std::string& word) {
  // Bytes from 128 up count as letters, so accented ones are not stripped as punctuation. The cast
  // comes first because char may be signed.
  auto letter = [](char c) {
    const auto u = static_cast<uint8_t>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 128;
  };
  // Only the ends are trimmed: "(don't)," gives "don't". Without a letter, first meets last and
  // the result is empty.
  size_t first = 0, last = word.size();
  while (first < last && !letter(word[first])) ++first;
  while (last > first && !letter(word[last - 1])) --last;
  return word.substr(first, last - first);
}

// Words joined by a symbol ("forty-three"): every one of them real.
bool allRunsReal(const std::string& word, const DrillWords& words) {
  std::string run;
  // The added space closes the last run inside the loop: in "forty-three", "forty" is checked at
  // the hyphen and "three" at that space.
  for (char c : word + ' ') {
    if (!core(std::string(1, c)).empty()) {
      run.push_back(c);
      continue;
    }
    if (!run.empty() && !words.isReal(run)) return false;
    run.clear();
  }
  return true;
}

// The word with a capital first letter made small.
std::string uncapitalised(std::string word) {
  if (const uint8_t small = unshiftedOf(static_cast<uint8_t>(word[0])); small != 0)
    word[0] = static_cast<char>(small);
  return word;
}

// Four of one key in a row.
bool hasRunOfFour(const std::string& line) {
  // Adding 3 to i, not taking it from the unsigned size, keeps lines shorter than four out of the
  // loop.
  for (size_t i = 0; i + 3 < line.size(); ++i)
    if (line[i] != ' ' && line[i] == line[i + 1] && line[i] == line[i + 2] &&
        line[i] == line[i + 3])
      return true;
  return false;
}

struct Layout {
  const char* templ;
  const char* wordList;
};

class DrillProgress : public ::testing::TestWithParam<Layout> {};

TEST_P(DrillProgress, ASteadyAccurateTypistGetsWordsTheFocusAndTwentyTwoKeysIn36Lines) {
  const Layout layout = GetParam();
  loadedTemplate keys(fileText(std::string(MORVANE_SOURCE_DIR "/data/") + layout.templ));
  ScriptedConsole console;
  std::ifstream list(std::string("/usr/share/dict/") + layout.wordList);
  // Stops here when the list is missing, before an empty one could distort the share of real
  // words.
  ASSERT_TRUE(list.is_open()) << "the word list " << layout.wordList << " (scripts/setup.sh)";
  const DrillWords words(practicetest::shippedSampleLines(), readWordList(list));
  const std::string order = drillOrder(words);
  // Setting the variable to anything, even to nothing, turns the printing on.
  const bool show = std::getenv("MORVANE_SHOW_DRILL") != nullptr;
  if (show) std::cout << layout.templ << " order " << order << "\n";

  // Never cleared, so the figures for each line come from every strike since the first.
  std::vector<stats::KeyStrike> strikes;
  DrillPlan plan;
  for (int n = 1; n <= 36; ++n) {
    const KeyFigureTable figures = keyFigures(strikes, DrillTarget{});
    // Passing back plan.included keeps keys already brought in from dropping out. In the first
    // round both it and the strikes are empty, as for a new person.
    plan = planDrill(order, figures, plan.included);
    const std::string line = makeDrillLine(plan, words);
    SCOPED_TRACE("line " + std::to_string(n) + " focus " + plan.focus + ": " + line);
    if (show)
      std::cout << n << " " << plan.focus << " " << plan.included.size() << " | " << line << "\n";
    EXPECT_NE(line.find(plan.focus), std::string::npos);
    EXPECT_FALSE(hasRunOfFour(line));
    // Numbers are no words; a word keeps the punctuation a symbol brings.
    size_t real = 0, all = 0;
    for (const std::string& w : wordsOf(line)) {
      const std::string letters = core(w);
      if (letters.empty()) continue;
      ++all;
      // Tried as it stands, then trimmed, then run by run, then with a small first letter, as a
      // word opening a sentence may be listed only that way.
      if (words.isReal(w) || words.isReal(letters) || allRunsReal(letters, words) ||
          words.isReal(uncapitalised(letters)))
        ++real;
    }
    // At least half must be real: of 9 words, 5 pass (10 >= 9) and 4 fail. A line of numbers alone
    // passes with 0 >= 0.
    EXPECT_GE(2 * real, all);
    for (size_t i = 0; i < line.size(); ++i) {
      const auto c = static_cast<uint8_t>(line[i]);
      // Expected and typed key are the same, so each strike is right. The first has time 0 because
      // no key of the line precedes it.
      strikes.push_back({c, c, i == 0 ? 0u : 70u});
    }
  }
  const DrillPlan last = planDrill(order, keyFigures(strikes, DrillTarget{}), plan.included);
  EXPECT_GE(last.included.size(), 22u) << last.included;
}

INSTANTIATE_TEST_SUITE_P(ShippedLayouts, DrillProgress,
                         ::testing::Values(Layout{"uk.key", "british-english"},
                                           Layout{"us.key", "american-english"},
                                           Layout{"dvorak.key", "american-english"},
                                           Layout{"colemak.key", "american-english"},
                                           Layout{"colemakdh.key", "american-english"},
                                           Layout{"workman.key", "american-english"},
                                           Layout{"de.key", "ngerman"}, Layout{"fr.key", "french"}),
                         [](const ::testing::TestParamInfo<Layout>& param) {
                           std::string name = param.param.templ;
                           // Cuts at the dot, which a test name may not hold: "uk.key" becomes
                           // "uk". The names must also differ from each other.
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
