// What a teacher asks of every drill line, over many lines at every stage
// on every shipped layout with its language's sample: no word more than
// twice, capitals only where text has them, hyphens and apostrophes only in
// real words, punctuation after a few words of a line, never after most,
// and a pair in focus inside words, never typed bare (a letter at the start
// of words in words that begin with it).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/charset.h"
#include "console/scripted.h"
#include "practice/drillline.h"
#include "practice/drillplan.h"
#include "practice/samples.h"
#include "support/key_table_loader.h"

namespace {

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

std::vector<std::string> tokensOf(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool isLetter(char c) { return charset::isLetter(charset::toCodePoint(static_cast<uint8_t>(c))); }

bool isCapital(char c) {
  const char32_t cp = charset::toCodePoint(static_cast<uint8_t>(c));
  return charset::isLetter(cp) && charset::lowerCase(cp) != cp;
}

// The word without the punctuation around it.
std::string core(const std::string& token) {
  size_t first = 0, last = token.size();
  while (first < last && !isLetter(token[first])) ++first;
  while (last > first && !isLetter(token[last - 1])) --last;
  return token.substr(first, last - first);
}

constexpr std::string_view kClosing = ",.;:!?)]}>%\"";

// Everything a line breaks of the rules, for a plan.
std::vector<std::string> problemsOf(const std::string& line, const DrillPlan& plan,
                                    const WordBank& sample) {
  std::vector<std::string> problems;
  const std::vector<std::string> tokens = tokensOf(line);
  std::map<std::string, int> times;
  size_t marked = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    // "sea," is "sea" again.
    const std::string word = core(t).empty() ? t : core(t);
    if (++times[word] == 3 && sample.occurrences(word) > 0)
      problems.push_back("'" + word + "' thrice");
    if (isCapital(t[0]) && sample.occurrences(t) == 0 && sample.occurrences(core(t)) == 0 &&
        i > 0 && std::string_view(".!?").find(tokens[i - 1].back()) == std::string_view::npos)
      problems.push_back("'" + t + "' capitalised mid-sentence");
    std::string small = core(t);
    if (!small.empty() && isCapital(small[0]))
      small[0] = static_cast<char>(charset::fromCodePoint(charset::lowerCase(charset::toCodePoint(
                                                              static_cast<uint8_t>(small[0]))))
                                       .value_or(static_cast<uint8_t>(small[0])));
    if (t.find_first_of("-'") != std::string::npos && sample.occurrences(t) == 0 &&
        sample.occurrences(core(t)) == 0 && sample.occurrences(small) == 0)
      problems.push_back("'" + t + "' joined at random");
    if (kClosing.find(t.back()) != std::string_view::npos) ++marked;
    if (!plan.focusPair.empty() && t == plan.focusPair && sample.occurrences(t) == 0)
      problems.push_back("the pair bare");
    // A letter in focus at word starts: in words, never alone.
    if (plan.focusPair.size() == 2 && plan.focusPair[0] == drill::kWordStart &&
        t == plan.focusPair.substr(1) && sample.occurrences(t) == 0)
      problems.push_back("the letter bare");
  }
  if (marked > 1 && marked * 2 > tokens.size()) problems.push_back("marks after most words");
  if (!plan.focusPair.empty() && line.find(plan.focusPair) == std::string::npos)
    problems.push_back("no pair");
  return problems;
}

struct Layout {
  const char* keys;
  const char* sample;
};

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.keys; }

class DrillLineRules : public ::testing::TestWithParam<Layout> {};

TEST_P(DrillLineRules, KeepTheRulesAtEveryStage) {
  const loadedTemplate keys(fileText(std::string(MORVANE_SOURCE_DIR "/data/") + GetParam().keys));
  ScriptedConsole console;
  const std::vector<std::string> lines =
      linesOf(std::string(MORVANE_SOURCE_DIR "/data/") + GetParam().sample);
  const DrillWords words(lines, {});
  const std::string order = drillOrder(words);
  const std::string starts = wordStartLetters(order, words);
  ASSERT_GE(order.size(), 30u);
  std::vector<std::string> problems;
  size_t made = 0;
  for (size_t in = drill::kFirstKeys; in <= order.size(); in += 5) {
    DrillPlan plan;
    plan.included = order.substr(0, in);
    plan.weakest = plan.included;
    for (size_t f = 0; f < in; f += 3) {
      plan.focus = plan.included[f];
      plan.focusPair.clear();
      // A key's lines, and a pair's: the focus with the key before it, and
      // a small letter at the start of words.
      for (int pair = 0; pair < 3; ++pair) {
        if (pair == 1) {
          if (f == 0 || !isLetter(plan.included[f]) || !isLetter(plan.included[f - 1])) continue;
          plan.focusPair = {plan.included[f], plan.included[f - 1]};
        }
        if (pair == 2) {
          if (starts.find(plan.included[f]) == std::string::npos) continue;
          plan.focusPair = {drill::kWordStart, plan.included[f]};
        }
        for (int n = 0; n < 3; ++n) {
          const std::string line = makeDrillLine(plan, words);
          ++made;
          for (const std::string& p : problemsOf(line, plan, words.sample()))
            problems.push_back(
                plan.included + " focus " +
                (plan.focusPair.empty() ? std::string(1, plan.focus) : plan.focusPair) + ": " + p +
                " in \"" + line + "\"");
        }
      }
    }
  }
  EXPECT_GT(made, 300u);
  std::string first;
  for (size_t i = 0; i < std::min<size_t>(problems.size(), 3); ++i) first += "\n" + problems[i];
  EXPECT_TRUE(problems.empty()) << problems.size() << " lines break a rule, the first:" << first;
}

// Once ten keys are in, a line is real words of the text: where the text
// has at least three words of the keys in that hold the focus letter, nine
// words of a line in ten are its own (a word used up gives way to another
// real one, not to a made-up one).
TEST_P(DrillLineRules, OnceTenKeysAreInNineWordsInTenAreReal) {
  const loadedTemplate keys(fileText(std::string(MORVANE_SOURCE_DIR "/data/") + GetParam().keys));
  ScriptedConsole console;
  const DrillWords words(linesOf(std::string(MORVANE_SOURCE_DIR "/data/") + GetParam().sample), {});
  const std::string order = drillOrder(words);
  size_t lines = 0;
  std::vector<std::string> poor;
  for (size_t in = 10; in <= order.size(); in += 4) {
    DrillPlan plan;
    plan.included = order.substr(0, in);
    plan.weakest = plan.included;
    const KeySet allowed = keySetOf(plan.included);
    for (size_t f = 0; f < in; f += 2) {
      plan.focus = plan.included[f];
      if (!isLetter(plan.focus) || isCapital(plan.focus)) continue;
      std::set<std::string> withFocus;  // "week-end," is "week-end" again
      for (const std::string& w : words.sample().words())
        if (w.find(plan.focus) != std::string::npos && std::all_of(w.begin(), w.end(), [&](char c) {
              return allowed.test(static_cast<uint8_t>(c));
            }))
          withFocus.insert(core(w));
      if (withFocus.size() < 3) continue;
      for (int n = 0; n < 3; ++n) {
        const std::string line = makeDrillLine(plan, words);
        ++lines;
        size_t real = 0, all = 0;
        for (const std::string& t : tokensOf(line)) {
          ++all;
          if (words.isReal(t) || words.isReal(core(t))) ++real;
        }
        if (real * 10 < all * 9)
          poor.push_back(plan.included + " focus " + plan.focus + ": \"" + line + "\"");
      }
    }
  }
  EXPECT_GT(lines, 100u);
  EXPECT_TRUE(poor.empty()) << poor.size() << " of " << lines
                            << " lines have made-up words, the first: "
                            << (poor.empty() ? "" : poor.front());
}

INSTANTIATE_TEST_SUITE_P(ShippedLayouts, DrillLineRules,
                         ::testing::Values(Layout{"uk.key", "vx.txt"}, Layout{"us.key", "vx.txt"},
                                           Layout{"dvorak.key", "vx.txt"},
                                           Layout{"colemak.key", "vx.txt"},
                                           Layout{"colemakdh.key", "vx.txt"},
                                           Layout{"workman.key", "vx.txt"},
                                           Layout{"de.key", "de.txt"}, Layout{"fr.key", "fr.txt"}),
                         [](const auto& param) {
                           std::string name = param.param.keys;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
