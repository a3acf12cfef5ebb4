// The drill's benchmark, on every shipped layout:
//
// 1. A typist who strikes a key every 70 ms and never errs, from an empty
//    record: how natural the lines are (runs of one key, real words, bits
//    per character against real text restricted to the same letters), how
//    the focus key is carried, how many keys are in after 36 lines, and how
//    long a line takes to plan with 10,000 strikes behind it.
// 2. A simulated learner whose keys and key pairs get faster and surer with
//    practice by a power law, taught by our drill and by a model of the
//    reference web tutor's policy on the same seeds: keystrokes until every
//    letter is in, and the speed on held-out sentences at that point.
//
//   drill_bench [--seeds N] [--layouts uk,us,...] [--show] [--bound] [--strict]
//
// --show prints the typist's lines; --bound adds, for each learner, the
// most any teaching could reach (some minutes more); --strict ends with
// status 1 when a figure misses its target.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/charset.h"
#include "console/console.h"
#include "console/scripted.h"
#include "keyboard/keytable.h"
#include "keyboard/learningorder.h"
#include "keyboard/xkbcompile.h"
#include "practice/drillline.h"
#include "practice/drillplan.h"
#include "practice/drillwords.h"
#include "practice/samples.h"
#include "practice/wordlist.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Layout {
  std::string name;    // data/NAME.key, or an XKB layout ("xkb:ru")
  std::string list;    // /usr/share/dict/LIST, or /usr/share/hunspell/LIST.dic
  std::string sample;  // data/SAMPLE: the language's own, where vx.txt is not in it
  // A layout the tutor does not ship: only its lines' words are measured,
  // not the races.
  bool linesOnly = false;
};

const std::vector<Layout> kLayouts = {
    {"uk", "british-english", "vx.txt"},
    {"us", "american-english", "vx.txt"},
    {"dvorak", "american-english", "vx.txt"},
    {"colemak", "american-english", "vx.txt"},
    {"colemakdh", "american-english", "vx.txt"},
    {"workman", "american-english", "vx.txt"},
    {"de", "ngerman", "de.txt"},
    {"fr", "french", "fr.txt"},
    {"xkb:ru", "ru_RU", "ru.txt", true},
};

bool isXkb(const Layout& layout) { return layout.name.rfind("xkb:", 0) == 0; }

// --show: every line of the typist's run, with its figures.
bool showLines = false;

constexpr uint32_t kTypistMs = 70;
constexpr int kTypistLines = 60;
constexpr size_t kTenKeys = 10;

// A letter of the keyboard's character set, as the drill itself tells one.
bool isLetter(uint8_t c) { return charset::isLetter(charset::toCodePoint(c)); }

std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string core(const std::string& word) {
  size_t first = 0, last = word.size();
  while (first < last && !isLetter(static_cast<uint8_t>(word[first]))) ++first;
  while (last > first && !isLetter(static_cast<uint8_t>(word[last - 1]))) --last;
  return word.substr(first, last - first);
}

size_t longestRun(const std::string& line) {
  size_t best = 0, run = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    run = (i > 0 && line[i] == line[i - 1] && line[i] != ' ') ? run + 1 : 1;
    if (line[i] != ' ') best = std::max(best, run);
  }
  return best;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0 : s / static_cast<double>(v.size());
}

// The template row (0 digits, 1 top, 2 home, 3 bottom) of each key of the
// loaded layout, read from its file as the loader reads it.
std::array<int, kMaxKeys> keyRowOf{};

bool loadLayout(const std::string& name) {
  resetKeyTable();
  std::string text;
  if (name.rfind("xkb:", 0) == 0) {
    std::string error;
    const std::optional<std::string> made = layouts::templateForArgument(name, error);
    if (!made) {
      std::fprintf(stderr, "drill_bench: %s: %s\n", name.c_str(), error.c_str());
      return false;
    }
    text = *made;
  } else {
    std::ifstream file(std::string(MORVANE_SOURCE_DIR "/data/") + name + ".key");
    std::ostringstream all;
    all << file.rdbuf();
    text = all.str();
  }
  std::istringstream in(text);
  loadTemplate(in);
  std::istringstream again(text);
  int indent = 0;
  for (int i = 0; i < 4; ++i) again >> indent;
  size_t key = 0;
  for (int row = 0; row < 4; ++row) {
    int n = 0, skip = 0;
    again >> n;
    for (int i = 0; i < 5 * n; ++i) again >> skip;
    for (int i = 0; i < n && key < keyRowOf.size(); ++i) keyRowOf[key++] = row;
  }
  return true;
}

// The sample text, cut in three: the first half is the drill's, the next
// quarter trains the held-out letter model, the last quarter is the real
// text it is measured against (and the learner's final sentences).
struct Sample {
  std::vector<std::string> drill, heldModel, heldText;
};

Sample loadSample(const std::string& file) {
  std::ifstream text(std::string(MORVANE_SOURCE_DIR "/data/") + file);
  sampleStore store(text);
  store.loadSamples();
  Sample s;
  const size_t n = store.lineCount();
  for (size_t i = 0; i < n; ++i) {
    auto& part = i < n / 2 ? s.drill : i < 3 * n / 4 ? s.heldModel : s.heldText;
    part.push_back(store.line(i));
  }
  return s;
}

// The layout's word list as the tutor reads it: a plain list, or the forms
// of a hunspell dictionary (its stems with their affixes).
std::vector<std::string> wordList(const Layout& layout, size_t limit) {
  if (isXkb(layout))
    return wordlist::wordsOf(std::string(wordlist::kDictionaryDir) + "/" + layout.list + ".dic",
                             limit);
  std::ifstream in("/usr/share/dict/" + layout.list);
  return readWordList(in, limit);
}

// The letter words of some lines, those made only of the keys.
std::vector<std::string> wordsWithin(const std::vector<std::string>& lines, const KeySet& keys) {
  std::vector<std::string> out;
  for (const std::string& line : lines)
    for (const std::string& w : wordsOf(line)) {
      const std::string c = core(w);
      if (c.empty() || !std::all_of(c.begin(), c.end(),
                                    [](char x) { return isLetter(static_cast<uint8_t>(x)); }))
        continue;
      if (std::all_of(c.begin(), c.end(),
                      [&](char x) { return keys.test(static_cast<uint8_t>(x)); }))
        out.push_back(c);
    }
  return out;
}

// ------------------------------------------------------------ the typist

struct TypistFigures {
  size_t firstRun = 0;
  double firstReal = 0;
  size_t maxRun = 0;
  double minReal = 1;       // the lowest share of real words in any line
  double realAfterTen = 0;  // over the lines with ten keys in or more
  double minRealTen = 1;    // the lowest share of real words in such a line
  double bpcDrill = 0, bpcReal = 0;
  // The same over the lines whose focus the held-out text uses at all (a
  // French letter has no figure in an English text).
  double bpcKnownRatio = 0;
  // Of the words without the focus, and the share of a line's characters
  // in words that hold it.
  double bpcRestRatio = 0, focusWordShare = 0;
  // Against matched real text: held-out words with the same letters, the
  // same share of whose characters sit in words holding the focus; and the
  // lines that could be matched (the held-out text has a word with their
  // focus and letters) of those with ten keys in.
  double bpcMatchedRatio = 0;
  size_t matchedLines = 0, tenLines = 0;
  double focusPresent = 0, focusShare = 0;
  size_t keysAfter36 = 0;
  double planMedianMs = 0, planMaxMs = 0;
  // Once ten keys are in, of the lines whose focus is a letter: the fewest
  // real words made only of the keys in that hold the focus, among the
  // drill's own words (its sample and the list it keeps) and in the whole
  // language (the full list and the sample), with that line's number and
  // focus; a line's real words can only be that many different ones.
  size_t fewestOwn = SIZE_MAX, fewestLanguage = SIZE_MAX;
  int fewestLine = 0;
  char fewestFocus = 0;
};

// The different real words made only of the keys that hold the focus: for
// a capital, the words that begin with it or with its small letter.
// A word for which `counted` holds is left out, as counted already.
template <typename Counted = bool (*)(const std::string&)>
size_t wordsWithFocus(
    const std::vector<std::string>& words, const KeySet& keys, char focus,
    Counted counted = [](const std::string&) { return false; }) {
  const auto f = static_cast<uint8_t>(focus);
  const uint8_t small = unshiftedOf(f);
  const bool capital = small != 0 && isLetter(small);
  KeySet allowed = keys;
  if (capital) allowed.set(small);
  size_t n = 0;
  for (const std::string& w : words) {
    if (w.empty() || counted(w) || !std::all_of(w.begin(), w.end(), [&](char c) {
          return allowed.test(static_cast<uint8_t>(c));
        }))
      continue;
    const auto first = static_cast<uint8_t>(w.front());
    if (capital ? (first == f || first == small) : w.find(focus) != std::string::npos) ++n;
  }
  return n;
}

TypistFigures runTypist(const DrillWords& words, const std::unordered_set<std::string>& real,
                        const std::vector<std::string>& language, const Sample& sample) {
  TypistFigures f;
  const std::string order = drillOrder(words);
  std::vector<stats::KeyStrike> strikes;
  DrillPlan plan;
  size_t present = 0, realTen = 0, allTen = 0;
  std::vector<double> shares, bpcDrill, bpcReal, knownDrill, knownReal, restDrill, restReal,
      focusWords, matchedDrill, matchedReal;
  auto heldHolds = [&](char c) {
    return std::any_of(sample.heldModel.begin(), sample.heldModel.end(),
                       [c](const std::string& line) { return line.find(c) != std::string::npos; });
  };
  auto isReal = [&](const std::string& w) {
    if (real.count(w) || words.isReal(w)) return true;
    const std::string c = core(w);
    if (c.empty()) return true;
    if (real.count(c) || words.isReal(c)) return true;
    // A capitalised word.
    if (const uint8_t small = unshiftedOf(static_cast<uint8_t>(c[0])); small != 0) {
      const std::string lower = static_cast<char>(small) + c.substr(1);
      if (real.count(lower) || words.isReal(lower)) return true;
    }
    // Words a symbol joins ("forty-three").
    std::string run;
    for (char x : c + ' ') {
      if (isLetter(static_cast<uint8_t>(x))) {
        run.push_back(x);
        continue;
      }
      if (!run.empty() && !real.count(run) && !words.isReal(run)) return false;
      run.clear();
    }
    return true;
  };
  const std::string starts = wordStartLetters(order, words);
  for (int n = 1; n <= kTypistLines; ++n) {
    plan = planNextLine(order, strikes, DrillTarget{}, plan, starts).plan;
    if (n == 37) f.keysAfter36 = plan.included.size();
    const std::string line = makeDrillLine(plan, words);
    const size_t run = longestRun(line);
    f.maxRun = std::max(f.maxRun, run);
    size_t lineReal = 0, lineWords = 0;
    for (const std::string& w : wordsOf(line)) {
      if (core(w).empty()) continue;  // a number
      ++lineWords;
      if (isReal(w)) ++lineReal;
    }
    const double realShare = lineWords == 0 ? 1.0 : double(lineReal) / double(lineWords);
    if (showLines)
      std::printf("%2d %s %2zu %3.0f%% | %s\n", n,
                  charset::toUtf8(std::string(1, plan.focus)).c_str(), plan.included.size(),
                  100 * realShare, charset::toUtf8(line).c_str());
    f.minReal = std::min(f.minReal, realShare);
    if (n == 1) {
      f.firstRun = run;
      f.firstReal = realShare;
    }
    const auto focusCount = static_cast<size_t>(std::count(line.begin(), line.end(), plan.focus));
    if (focusCount > 0) ++present;
    shares.push_back(double(focusCount) / double(line.size()));
    if (isLetter(static_cast<uint8_t>(plan.focus))) {
      const KeySet keys = keySetOf(plan.included);
      const auto inSample = [&](const std::string& w) { return words.sample().occurrences(w) > 0; };
      const auto inList = [&](const std::string& w) { return real.count(w) > 0; };
      const size_t fromSample = wordsWithFocus(words.sample().words(), keys, plan.focus);
      const size_t own = fromSample + wordsWithFocus(words.listWords(), keys, plan.focus, inSample);
      const size_t all = wordsWithFocus(language, keys, plan.focus) +
                         wordsWithFocus(words.sample().words(), keys, plan.focus, inList);
      if (showLines) std::printf("   real words with the focus: own %zu, language %zu\n", own, all);
      if (plan.included.size() >= kTenKeys && own < f.fewestOwn) {
        f.fewestOwn = own;
        f.fewestLine = n;
        f.fewestFocus = plan.focus;
      }
      if (plan.included.size() >= kTenKeys) f.fewestLanguage = std::min(f.fewestLanguage, all);
    }
    if (plan.included.size() >= kTenKeys) {
      realTen += lineReal;
      allTen += lineWords;
      ++f.tenLines;
      f.minRealTen = std::min(f.minRealTen, realShare);
      // Bits per character against held-out text with the same letters.
      KeySet letters;
      for (char c : plan.included)
        if (isLetter(static_cast<uint8_t>(c))) letters.set(static_cast<uint8_t>(c));
      LetterModel held;
      for (const std::string& w : wordsWithin(sample.heldModel, letters)) held.add(w, 1);
      const std::vector<std::string> realWords = wordsWithin(sample.heldText, letters);
      const std::vector<std::string> drillWords = wordsWithin({line}, letters);
      if (!held.empty() && !realWords.empty() && !drillWords.empty()) {
        bpcDrill.push_back(held.bitsPerCharacter(drillWords, letters));
        bpcReal.push_back(held.bitsPerCharacter(realWords, letters));
        std::vector<std::string> rest;
        size_t restChars = 0, allChars = 0;
        for (const std::string& w : drillWords) {
          allChars += w.size() + 1;
          if (w.find(plan.focus) != std::string::npos) continue;
          rest.push_back(w);
          restChars += w.size() + 1;
        }
        const double focusShare = 1.0 - double(restChars) / double(allChars);
        focusWords.push_back(focusShare);
        // The matched real text: drawing held-out words, those with the
        // focus for that share of the characters, gives in expectation
        // each part's bits per character in that share.
        std::vector<std::string> realFocus, realRest;
        for (const std::string& w : realWords)
          (w.find(plan.focus) != std::string::npos ? realFocus : realRest).push_back(w);
        const bool matchable =
            (focusShare == 0 || !realFocus.empty()) && (focusShare == 1 || !realRest.empty());
        if (matchable) {
          const double focusBits =
              realFocus.empty() ? 0 : held.bitsPerCharacter(realFocus, letters);
          const double restBits = realRest.empty() ? 0 : held.bitsPerCharacter(realRest, letters);
          matchedDrill.push_back(bpcDrill.back());
          matchedReal.push_back(focusShare * focusBits + (1 - focusShare) * restBits);
          ++f.matchedLines;
        }
        if (!rest.empty()) {
          restDrill.push_back(held.bitsPerCharacter(rest, letters));
          restReal.push_back(bpcReal.back());
        }
        if (heldHolds(plan.focus)) {
          knownDrill.push_back(bpcDrill.back());
          knownReal.push_back(bpcReal.back());
        }
        if (showLines) std::printf("   bpc %.2f / %.2f\n", bpcDrill.back(), bpcReal.back());
      }
    }
    for (size_t i = 0; i < line.size(); ++i) {
      const auto c = static_cast<uint8_t>(line[i]);
      strikes.push_back({c, c, i == 0 ? 0u : kTypistMs});
    }
  }
  f.realAfterTen = allTen == 0 ? 0 : double(realTen) / double(allTen);
  f.bpcDrill = mean(bpcDrill);
  f.bpcReal = mean(bpcReal);
  f.bpcKnownRatio = knownReal.empty() ? 0 : mean(knownDrill) / mean(knownReal);
  f.bpcRestRatio = restReal.empty() ? 0 : mean(restDrill) / mean(restReal);
  f.focusWordShare = mean(focusWords);
  f.bpcMatchedRatio = matchedReal.empty() ? 0 : mean(matchedDrill) / mean(matchedReal);
  f.focusPresent = double(present) / kTypistLines;
  f.focusShare = median(shares);

  // Planning with a full history: the typist's strikes repeated to 10,000.
  std::vector<stats::KeyStrike> full;
  while (full.size() < drill::kStrikeHistory)
    full.insert(full.end(), strikes.begin(), strikes.end());
  full.resize(drill::kStrikeHistory);
  std::vector<double> ms;
  // Every key kept in, so that the pairs are worked out as well: the most
  // a line's planning ever does.
  DrillPlan timed = plan;
  timed.included = order;
  constexpr int kTimedLines = 200;
  // Each line planned three times, the fastest kept: the machine's other
  // work says nothing of the planning.
  constexpr int kRepeats = 3;
  for (int i = 0; i < kTimedLines; ++i) {
    double fastest = 1e9;
    std::string line;
    for (int r = 0; r < kRepeats; ++r) {
      const auto start = Clock::now();
      timed = planNextLine(order, full, DrillTarget{}, timed, starts).plan;
      line = makeDrillLine(timed, words);
      fastest = std::min(fastest,
                         std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    ms.push_back(fastest);
    if (showLines && ms.back() > 0.5)
      std::printf("   slow plan %.2f ms, focus %c, %zu keys: %s\n", ms.back(), timed.focus,
                  timed.included.size(), line.c_str());
    if (line.empty()) break;
  }
  f.planMedianMs = median(ms);
  f.planMaxMs = *std::max_element(ms.begin(), ms.end());
  return f;
}

// ----------------------------------------------------------- the learner

// A cost that falls with practice x: the sum of weight * (x + 1)^-power.
struct Curve {
  std::array<double, 2> weight{};
  std::array<double, 2> power{};
  double cost(double x) const {
    return weight[0] * std::pow(x + 1, -power[0]) + weight[1] * std::pow(x + 1, -power[1]);
  }
  // How much one more keystroke of practice saves, at x.
  double saving(double x) const {
    return weight[0] * power[0] * std::pow(x + 1, -power[0] - 1) +
           weight[1] * power[1] * std::pow(x + 1, -power[1] - 1);
  }
};

// A wrong strike types the key beside the one meant.
uint8_t wrongKey(uint8_t meant) { return meant == 'x' ? 'z' : 'x'; }

// A person learning to type: each key's time falls with practice by a power
// law, T(n) = Tmin + (T0 - Tmin) n^-b, and so does its chance of a wrong
// strike; a key after another on the same finger is slower by a penalty
// that practice of that pair wears down, and every pair is slower while it
// is new.
class Learner {
 public:
  explicit Learner(uint32_t seed) : rng_(seed) {
    std::uniform_real_distribution<double> t0(800, 1200), tmin(120, 200), b(0.35, 0.55),
        e0(0.06, 0.12);
    for (auto& k : keys_) k = {t0(rng_), tmin(rng_), b(rng_), e0(rng_), 0};
    for (size_t c = 0; c < finger_.size(); ++c) {
      const int entry = c > 32 ? findEntry(static_cast<int16_t>(c)) : -1;
      finger_[c] = entry < 0 ? -1 : keyFinger[static_cast<size_t>(entry / 2)];
      key_[c] = entry < 0 ? -1 : entry / 2;
    }
  }

  // The expected time of cur after prev, in ms, as things stand.
  double meanMs(uint8_t prev, uint8_t cur) const {
    const Key& k = keys_[cur];
    double t = k.tmin + (k.t0 - k.tmin) * std::pow(double(k.n + 1), -k.b);
    const auto pair = pairs_.find(pairKey(prev, cur));
    const double m = pair == pairs_.end() ? 0 : pair->second;
    if (sameFinger(prev, cur)) t += kSameFingerMs * std::pow(m + 1, -kSameFingerPower);
    if (prev != 0) t += kNewPairShare * t * std::pow(m + 1, -kNewPairPower);
    return t;
  }

  // One strike: its milliseconds and whether it was wrong; it counts as
  // practice of the key and the pair.
  std::pair<uint32_t, bool> strike(uint8_t prev, uint8_t cur) {
    std::lognormal_distribution<double> noise(0, 0.15);
    const double ms = meanMs(prev, cur) * noise(rng_);
    Key& k = keys_[cur];
    const double error = kLeastError + (k.e0 - kLeastError) * std::pow(double(k.n + 1), -0.5);
    const bool wrong = std::uniform_real_distribution<double>(0, 1)(rng_) < error;
    ++k.n;
    ++pairs_[pairKey(prev, cur)];
    return {static_cast<uint32_t>(std::lround(ms)), wrong};
  }

  // The fastest this learner could be on the text, in keys per minute,
  // after `strokes` keystrokes of any teaching whatever: the practice of
  // the keys spread over them as well as it can be, with the learner's own
  // curves (which no teacher knows), and the practice of the pairs as well,
  // each with every keystroke to itself. Real teaching spends one keystroke
  // on a key and a pair at once, so its time on the text is never below the
  // sum of these two least times.
  double bestSpeedOn(const std::string& text, double strokes) const {
    if (text.size() < 2) return 0;
    double floor = 0;
    std::array<Curve, 256> keys{};
    std::unordered_map<uint32_t, Curve> pairs;
    for (size_t i = 1; i < text.size(); ++i) {
      const auto prev = static_cast<uint8_t>(text[i - 1]), cur = static_cast<uint8_t>(text[i]);
      const Key& k = keys_[cur];
      floor += k.tmin;
      keys[cur].weight[0] += k.t0 - k.tmin;
      keys[cur].power[0] = k.b;
      Curve& pair = pairs[pairKey(prev, cur)];
      if (sameFinger(prev, cur)) pair.weight[0] += kSameFingerMs;
      pair.power[0] = kSameFingerPower;
      // At the least, the pair's share of the key's fastest time.
      pair.weight[1] += kNewPairShare * k.tmin;
      pair.power[1] = kNewPairPower;
    }
    // Every keystroke practises a key and a pair at once: practice y of
    // each of the text's pairs, and z of a key alone (in pairs the text
    // lacks), give the key sum(y) + z. The least time is found by
    // Frank-Wolfe, whose duality gap bounds it from below at every step.
    struct PairVar {
      Curve curve;
      uint8_t key;
    };
    std::vector<PairVar> pairVars;
    for (const auto& [pair, c] : pairs) pairVars.push_back({c, static_cast<uint8_t>(pair & 0xFF)});
    std::vector<uint8_t> keyVars;
    for (size_t c = 0; c < keys.size(); ++c)
      if (keys[c].weight[0] > 0) keyVars.push_back(static_cast<uint8_t>(c));
    const size_t n = pairVars.size() + keyVars.size();
    std::vector<double> x(n, strokes / double(n));
    std::array<double, 256> practice{};
    double lowest = 0;
    constexpr int kIterations = 20000, kBoundEvery = 50;
    for (int t = 0; t < kIterations; ++t) {
      practice.fill(0);
      for (size_t i = 0; i < pairVars.size(); ++i) practice[pairVars[i].key] += x[i];
      for (size_t i = 0; i < keyVars.size(); ++i) practice[keyVars[i]] += x[pairVars.size() + i];
      // The bound is taken now and then: the cost is most of a step.
      const bool bound = t % kBoundEvery == kBoundEvery - 1;
      double cost = 0;
      if (bound) {
        for (uint8_t k : keyVars) cost += keys[k].cost(practice[k]);
        for (size_t i = 0; i < pairVars.size(); ++i) cost += pairVars[i].curve.cost(x[i]);
      }
      // The gradient is minus the savings; the best corner puts every
      // keystroke on the variable that saves most.
      std::array<double, 256> keySaving{};
      for (uint8_t k : keyVars) keySaving[k] = keys[k].saving(practice[k]);
      double dot = 0, best = -1;
      size_t bestAt = 0;
      for (size_t i = 0; i < n; ++i) {
        const double saving = i < pairVars.size()
                                  ? keySaving[pairVars[i].key] + pairVars[i].curve.saving(x[i])
                                  : keySaving[keyVars[i - pairVars.size()]];
        dot += saving * x[i];
        if (saving > best) {
          best = saving;
          bestAt = i;
        }
      }
      // Convexity: no spread of the keystrokes costs less than this.
      if (bound) lowest = std::max(lowest, cost - (best * strokes - dot));
      const double step = 2.0 / (t + 2.0);
      for (double& v : x) v *= 1 - step;
      x[bestAt] += step * strokes;
    }
    return 60000.0 * double(text.size() - 1) / (floor + lowest);
  }

  // Types a text, each strike added to the strikes as the store keeps them
  // (a line's first key without a time).
  void type(const std::string& text, std::vector<stats::KeyStrike>& strikes) {
    uint8_t prev = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<uint8_t>(text[i]);
      const auto [ms, wrong] = strike(prev, c);
      strikes.push_back({c, wrong ? wrongKey(c) : c, i == 0 ? 0u : ms});
      prev = c;
    }
  }

  // Keys per minute over a text, at the learner's expected times.
  double speedOn(const std::string& text) const {
    double total = 0;
    for (size_t i = 1; i < text.size(); ++i)
      total += meanMs(static_cast<uint8_t>(text[i - 1]), static_cast<uint8_t>(text[i]));
    return text.size() < 2 ? 0 : 60000.0 * double(text.size() - 1) / total;
  }

 private:
  static constexpr double kSameFingerMs = 120;
  static constexpr double kSameFingerPower = 0.3;
  static constexpr double kNewPairShare = 0.2;
  static constexpr double kNewPairPower = 0.4;
  static constexpr double kLeastError = 0.01;
  struct Key {
    double t0, tmin, b, e0;
    uint32_t n;
  };
  static uint32_t pairKey(uint8_t a, uint8_t b) { return a * 256u + b; }
  bool sameFinger(uint8_t prev, uint8_t cur) const {
    return prev > 32 && cur > 32 && finger_[prev] >= 0 && finger_[prev] == finger_[cur] &&
           key_[prev] != key_[cur];
  }
  std::mt19937 rng_;
  std::array<Key, 256> keys_{};
  std::array<int, 256> finger_{};
  std::array<int, 256> key_{};
  std::unordered_map<uint32_t, double> pairs_;
};

// ------------------------------------------------- the learner who forgets

// The learner of the race of targets (bench/README.md holds these figures,
// written down before any of them was run): keys slower by finger and row,
// one key and two common pairs whose best is above the target, forgetting
// between daily sessions of 15 to 30 minutes, per-key error tendencies that
// fall with practice and cost time to put right, and a power law or an
// exponential one by seed.
class ForgettingLearner {
 public:
  static constexpr double kCorrectionMs = 600;  // rubbing out a wrong key
  static constexpr double kKeep = 0.85;         // practice kept overnight
  static constexpr double kSlowFloorMs = 420;   // the best of a key above the target

  // stuck: a letter whose time is kSlowFloorMs from the start and stays so.
  ForgettingLearner(uint32_t seed, const std::string& letters, const std::vector<uint32_t>& common,
                    char stuck = 0)
      : rng_(seed * 7919u + 13u), exponential_(seed % 2 == 0) {
    std::uniform_real_distribution<double> t0(800, 1200), tmin(120, 200), b(0.35, 0.55),
        tau(60, 200), e0(0.04, 0.12);
    for (size_t c = 0; c < keys_.size(); ++c) {
      const int entry = c > 32 ? findEntry(static_cast<int32_t>(c)) : -1;
      double factor = 1;
      if (entry >= 0) {
        const auto k = static_cast<size_t>(entry / 2);
        finger_[c] = keyFinger[k];
        static constexpr std::array<double, 10> kFinger = {1.0, 1.0, 1.05, 1.15, 1.3,
                                                           1.0, 1.0, 1.05, 1.15, 1.3};
        static constexpr std::array<double, 4> kRow = {1.3, 1.1, 1.0, 1.15};
        factor = kFinger[static_cast<size_t>(std::clamp<int>(keyFinger[k], 0, 9))] *
                 kRow[static_cast<size_t>(std::clamp(keyRowOf[k], 0, 3))];
      }
      Key& key = keys_[c];
      key.t0 = t0(rng_) * factor;
      key.tmin = tmin(rng_) * factor;
      key.b = b(rng_);
      key.tau = tau(rng_);
      key.e0 = std::min(0.3, e0(rng_) * factor);
    }
    // One letter (past the first six) and two common pairs with a best
    // above the target.
    if (letters.size() > 6) {
      const size_t slow = 6 + rng_() % (letters.size() - 6);
      keys_[static_cast<uint8_t>(letters[slow])].tmin =
          kSlowFloorMs + 40.0 * static_cast<double>(rng_() % 3);
    }
    for (int i = 0; i < 2 && !common.empty(); ++i) slowPairs_[common[rng_() % common.size()]] = 250;
    if (stuck != 0) {
      Key& k = keys_[static_cast<uint8_t>(stuck)];
      k.t0 = k.tmin = kSlowFloorMs;
    }
    sessionMs_ = std::uniform_real_distribution<double>(15, 30)(rng_) * 60000;
  }

  // The best this learner's key (or pair after its first key) can reach.
  double floorMs(uint8_t prev, uint8_t cur) const {
    const auto slow = slowPairs_.find(pairKey(prev, cur));
    return keys_[cur].tmin + (slow == slowPairs_.end() ? 0 : slow->second);
  }

  double meanMs(uint8_t prev, uint8_t cur) const {
    const Key& k = keys_[cur];
    const double learned = exponential_ ? std::exp(-k.n / k.tau) : std::pow(k.n + 1, -k.b);
    double t = k.tmin + (k.t0 - k.tmin) * learned;
    const auto pair = pairs_.find(pairKey(prev, cur));
    const double m = pair == pairs_.end() ? 0 : pair->second;
    if (sameFinger(prev, cur)) t += kSameFingerMs * std::pow(m + 1, -kSameFingerPower);
    if (prev != 0) t += kNewPairShare * t * std::pow(m + 1, -kNewPairPower);
    if (const auto slow = slowPairs_.find(pairKey(prev, cur)); slow != slowPairs_.end())
      t += slow->second;
    return t;
  }

  double errorChance(uint8_t cur) const {
    const Key& k = keys_[cur];
    return kLeastError + (k.e0 - kLeastError) * std::pow(k.n + 1, -0.5);
  }

  // Types a text as the store keeps it; a wrong key costs its time and the
  // correction's. A session's end forgets some of every practice.
  void type(const std::string& text, std::vector<stats::KeyStrike>& strikes) {
    uint8_t prev = 0;
    std::lognormal_distribution<double> noise(0, 0.15);
    for (size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<uint8_t>(text[i]);
      double ms = meanMs(prev, c) * noise(rng_);
      const bool wrong = std::uniform_real_distribution<double>(0, 1)(rng_) < errorChance(c);
      if (wrong) ms += kCorrectionMs;
      strikes.push_back({c, wrong ? wrongKey(c) : c, i == 0 ? 0u : static_cast<uint32_t>(ms)});
      ++keys_[c].n;
      ++pairs_[pairKey(prev, c)];
      elapsedMs_ += ms;
      ++strokes_;
      prev = c;
    }
    if (elapsedMs_ >= sessionMs_) nextDay();
  }

  void nextDay() {
    for (Key& k : keys_) k.n *= kKeep;
    for (auto& [pair, m] : pairs_) m *= kKeep;
    elapsedMs_ = 0;
    ++days_;
  }

  // Keys per minute over a text at the expected times, with the time of
  // the expected corrections; and the accuracy expected.
  double speedOn(const std::string& text) const {
    double total = 0;
    for (size_t i = 1; i < text.size(); ++i) {
      const auto c = static_cast<uint8_t>(text[i]);
      total += meanMs(static_cast<uint8_t>(text[i - 1]), c) + errorChance(c) * kCorrectionMs;
    }
    return text.size() < 2 ? 0 : 60000.0 * double(text.size() - 1) / total;
  }
  double accuracyOn(const std::string& text) const {
    double wrong = 0;
    for (char c : text) wrong += errorChance(static_cast<uint8_t>(c));
    return text.empty() ? 1 : 1 - wrong / double(text.size());
  }

  // The slowest letter and the slowest of the pairs given, in context on
  // the text: each one's mean time where the text has it.
  struct Slowest {
    double letter = 0, pair = 0;
    char which = 0;  // the slowest letter
  };
  Slowest slowestOn(const std::string& text, const std::vector<uint32_t>& common) const {
    std::array<double, 256> sum{}, count{};
    std::unordered_map<uint32_t, std::pair<double, double>> pairs;
    for (size_t i = 1; i < text.size(); ++i) {
      const auto a = static_cast<uint8_t>(text[i - 1]), b = static_cast<uint8_t>(text[i]);
      const double ms = meanMs(a, b);
      if (b != ' ') sum[b] += ms, ++count[b];
      auto& p = pairs[pairKey(a, b)];
      p.first += ms, ++p.second;
    }
    Slowest s;
    for (size_t c = 0; c < 256; ++c)
      if (count[c] > 0 && sum[c] / count[c] > s.letter) {
        s.letter = sum[c] / count[c];
        s.which = static_cast<char>(c);
      }
    for (uint32_t p : common)
      if (const auto at = pairs.find(p); at != pairs.end())
        s.pair = std::max(s.pair, at->second.first / at->second.second);
    return s;
  }

  // Every letter and common pair within the target (or within 20 % of the
  // learner's own best where that is above it) at 95 % accuracy, by the
  // learner's true state.
  // The letters not within criterion whose key alone is: held out only by
  // being new after a blank, a pair the language's words begin with
  // rarely.
  std::string newAtWordStart(const std::string& letters, double targetMs) const {
    std::string held;
    for (char l : letters) {
      const auto c = static_cast<uint8_t>(l);
      const double most = std::max(targetMs, 1.2 * floorMs(' ', c));
      if (meanMs(' ', c) > most && meanMs(0, c) <= most && errorChance(c) <= 0.05)
        held.push_back(l);
    }
    return held;
  }

  // The letters whose key alone is not within criterion (slow in any
  // context, or wrong more than 5 % of strikes), and the common pairs not
  // within it.
  std::string keysNotWithin(const std::string& letters, double targetMs) const {
    std::string held;
    for (char l : letters) {
      const auto c = static_cast<uint8_t>(l);
      if (meanMs(0, c) > std::max(targetMs, 1.2 * floorMs(' ', c)) || errorChance(c) > 0.05)
        held.push_back(l);
    }
    return held;
  }
  std::vector<uint32_t> pairsNotWithin(const std::vector<uint32_t>& common, double targetMs) const {
    std::vector<uint32_t> held;
    for (uint32_t p : common) {
      const auto a = static_cast<uint8_t>(p >> 8), b = static_cast<uint8_t>(p & 0xFF);
      if (meanMs(a, b) > std::max(targetMs, 1.2 * floorMs(a, b) * (1 + kNewPairShare)))
        held.push_back(p);
    }
    return held;
  }

  bool allWithin(const std::string& letters, const std::vector<uint32_t>& common,
                 double targetMs) const {
    for (char l : letters) {
      const auto c = static_cast<uint8_t>(l);
      if (meanMs(' ', c) > std::max(targetMs, 1.2 * floorMs(' ', c)) || errorChance(c) > 0.05)
        return false;
    }
    for (uint32_t p : common) {
      const auto a = static_cast<uint8_t>(p >> 8), b = static_cast<uint8_t>(p & 0xFF);
      if (meanMs(a, b) > std::max(targetMs, 1.2 * floorMs(a, b) * (1 + kNewPairShare)))
        return false;
    }
    return true;
  }

  // Whether a strike of cur after prev works on something truly below
  // criterion: the key or the pair.
  bool belowCriterion(uint8_t prev, uint8_t cur, double targetMs) const {
    if (cur <= 32) return false;
    return meanMs(prev, cur) > std::max(targetMs, 1.2 * floorMs(prev, cur) * (1 + kNewPairShare)) ||
           errorChance(cur) > 0.05;
  }

  uint64_t strokes() const { return strokes_; }
  uint32_t days() const { return days_; }

  // Bounds on any teaching, from this learner's own curves (which no
  // teacher knows). A letter's time after a blank, or in any context, is
  // never below its key's time at its practice n times the share of a new
  // pair at n (no pair of it has more practice than the key itself); a
  // night only takes practice away; and each keystroke practises one key.
  // So the strikes a letter needs to be within ms (and, with accuracy,
  // within 5 % wrong) are a floor under its share of any run, and their sum
  // over the letters a floor under the keystrokes of the whole.
  double strikesToReach(uint8_t c, double ms) const {
    const Key& k = keys_[c];
    auto inContext = [&](double n) {
      const double learned = exponential_ ? std::exp(-n / k.tau) : std::pow(n + 1, -k.b);
      return (k.tmin + (k.t0 - k.tmin) * learned) *
             (1 + kNewPairShare * std::pow(n + 1, -kNewPairPower));
    };
    if (ms >= inContext(0)) return 0;
    constexpr double kMost = 1e9;
    if (ms <= k.tmin || inContext(kMost) > ms) return std::numeric_limits<double>::infinity();
    double low = 0, high = kMost;  // inContext(low) > ms >= inContext(high)
    while (high - low > 0.5) {
      const double mid = (low + high) / 2;
      (inContext(mid) > ms ? low : high) = mid;
    }
    return high;
  }
  double strikesToBeSure(uint8_t c) const {
    const double e0 = keys_[c].e0;
    return e0 <= 0.05 ? 0 : std::max(0.0, std::pow((e0 - kLeastError) / 0.04, 2) - 1);
  }
  // The least keystrokes before every letter can be within criterion.
  double leastStrokesWithin(const std::string& letters, double targetMs) const {
    double total = 0;
    for (char l : letters) {
      const auto c = static_cast<uint8_t>(l);
      total += std::max(strikesToReach(c, std::max(targetMs, 1.2 * floorMs(' ', c))),
                        strikesToBeSure(c));
    }
    return total;
  }
  // The least time of the slowest letter after `strokes` keystrokes: the
  // lowest ms whose strikes to reach, over the letters, fit in them.
  double leastSlowestLetter(const std::string& letters, double strokes) const {
    double low = 0, high = 0;
    for (char l : letters)
      high = std::max(high, keys_[static_cast<uint8_t>(l)].t0 * (1 + kNewPairShare));
    for (int i = 0; i < 60; ++i) {
      const double mid = (low + high) / 2;
      double need = 0;
      for (char l : letters) need += strikesToReach(static_cast<uint8_t>(l), mid);
      (need <= strokes ? high : low) = mid;
    }
    return high;
  }

 private:
  static constexpr double kSameFingerMs = 120;
  static constexpr double kSameFingerPower = 0.3;
  static constexpr double kNewPairShare = 0.2;
  static constexpr double kNewPairPower = 0.4;
  static constexpr double kLeastError = 0.01;
  struct Key {
    double t0 = 1000, tmin = 150, b = 0.45, tau = 100, e0 = 0.08;
    double n = 0;
  };
  static uint32_t pairKey(uint8_t a, uint8_t b) { return a * 256u + b; }
  bool sameFinger(uint8_t prev, uint8_t cur) const {
    return prev > 32 && cur > 32 && finger_[prev] >= 0 && finger_[prev] == finger_[cur] &&
           prev != cur;
  }
  std::mt19937 rng_;
  bool exponential_;
  std::array<Key, 256> keys_{};
  std::array<int, 256> finger_ = [] {
    std::array<int, 256> f{};
    f.fill(-1);
    return f;
  }();
  std::unordered_map<uint32_t, double> pairs_;
  std::unordered_map<uint32_t, double> slowPairs_;
  double sessionMs_ = 0, elapsedMs_ = 0;
  uint64_t strokes_ = 0;
  uint32_t days_ = 0;
};

// What one policy reached with one learner.
struct TargetRun {
  std::array<double, 3> slowLetter{}, slowPair{}, speed{};  // at 20k, 45k, 90k
  // Whether the slowest letter was one the policy had brought in then.
  std::array<bool, 3> slowestIn{};
  double strokesWithin = 0, daysWithin = 0;  // 0: not within the budget
  // A run not within criterion at its end: whether it was everything but
  // letters new after a blank (newAtWordStart), and those letters.
  bool onlyWordStarts = false;
  std::string wordStarts;
  // What else held it out: letters whose key alone is not within
  // criterion, and common pairs not within it.
  std::string keysHeld;
  std::vector<uint32_t> pairsHeld;
  double nextDaySpeed = 0, nextDayAccuracy = 0;
  double belowShare = 0;
  bool allInByStuckLimit = false;
  // The learner's bounds (--bound): the least slowest letter at each
  // checkpoint and the least keystrokes to everything within criterion.
  std::array<double, 3> leastLetter{};
  double leastWithin = 0;
};

constexpr std::array<uint64_t, 3> kCheckpoints = {20000, 45000, 90000};
constexpr uint64_t kStuckLimit = 120000;
// How long a run goes on for everything to be within criterion.
constexpr uint64_t kWithinLimit = 300000;

// A policy as the race drives it: the next text to type, and what was typed.
struct Policy {
  std::function<std::string()> next;
  std::function<void(const std::string&, const std::vector<stats::KeyStrike>&)> typed;
  std::function<bool()> allIn;
  std::function<std::string()> in;  // the letters brought in so far
};

TargetRun runTargets(ForgettingLearner& person, Policy& policy, const std::string& letters,
                     const std::vector<uint32_t>& common, const std::string& text, bool stuck) {
  const double target = DrillTarget{}.keyMs();
  TargetRun r;
  // The slowest letter is taken over the letters the text holds.
  std::string held;
  for (char l : letters)
    if (text.find(l) != std::string::npos) held.push_back(l);
  for (size_t c = 0; c < kCheckpoints.size(); ++c)
    r.leastLetter[c] = person.leastSlowestLetter(held, double(kCheckpoints[c]));
  r.leastWithin = person.leastStrokesWithin(letters, target);
  size_t checkpoint = 0;
  uint64_t below = 0, counted = 0;
  const uint64_t limit = stuck ? kStuckLimit : kCheckpoints.back();
  bool budgetDone = false;
  while (person.strokes() < limit ||
         (!stuck && r.strokesWithin == 0 && person.strokes() < kWithinLimit)) {
    if (!stuck && !budgetDone && person.strokes() >= limit) {
      // The figures of the budget are taken as it ends; the run goes on
      // only to find when everything is within criterion.
      budgetDone = true;
      r.belowShare = counted == 0 ? 0 : double(below) / double(counted);
      ForgettingLearner nextDay = person;
      nextDay.nextDay();
      r.nextDaySpeed = nextDay.speedOn(text);
      r.nextDayAccuracy = nextDay.accuracyOn(text);
    }
    const std::string line = policy.next();
    std::vector<stats::KeyStrike> strikes;
    uint8_t prev = 0;
    for (char c : line) {
      if (person.belowCriterion(prev, static_cast<uint8_t>(c), target)) ++below;
      ++counted;
      prev = static_cast<uint8_t>(c);
    }
    person.type(line, strikes);
    policy.typed(line, strikes);
    if (stuck) {
      if (policy.allIn()) {
        r.allInByStuckLimit = true;
        return r;
      }
      continue;
    }
    if (r.strokesWithin == 0 && policy.allIn() && person.allWithin(letters, common, target)) {
      r.strokesWithin = static_cast<double>(person.strokes());
      r.daysWithin = person.days() + 1;
    }
    while (checkpoint < kCheckpoints.size() && person.strokes() >= kCheckpoints[checkpoint]) {
      const auto slowest = person.slowestOn(text, common);
      r.slowLetter[checkpoint] = slowest.letter;
      r.slowPair[checkpoint] = slowest.pair;
      r.slowestIn[checkpoint] = policy.in().find(slowest.which) != std::string::npos;
      r.speed[checkpoint] = person.speedOn(text);
      ++checkpoint;
    }
  }
  if (!stuck && r.strokesWithin == 0) {
    r.wordStarts = person.newAtWordStart(letters, target);
    std::string rest;
    for (char l : letters)
      if (r.wordStarts.find(l) == std::string::npos) rest.push_back(l);
    r.onlyWordStarts = !r.wordStarts.empty() && person.allWithin(rest, common, target);
    r.keysHeld = person.keysNotWithin(letters, target);
    r.pairsHeld = person.pairsNotWithin(common, target);
  }
  if (!budgetDone) {
    r.belowShare = counted == 0 ? 0 : double(below) / double(counted);
    person.nextDay();
    r.nextDaySpeed = person.speedOn(text);
    r.nextDayAccuracy = person.accuracyOn(text);
  }
  return r;
}

// The mean of paired differences and its 95 % confidence interval.
struct Paired {
  double mean = 0, low = 0, high = 0;
};
Paired paired(const std::vector<double>& ours, const std::vector<double>& theirs) {
  std::vector<double> d;
  for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) d.push_back(ours[i] - theirs[i]);
  Paired p;
  if (d.empty()) return p;
  p.mean = mean(d);
  double ss = 0;
  for (double x : d) ss += (x - p.mean) * (x - p.mean);
  const double se = d.size() > 1 ? std::sqrt(ss / double(d.size() - 1) / double(d.size())) : 0;
  p.low = p.mean - 1.96 * se;
  p.high = p.mean + 1.96 * se;
  return p;
}

constexpr uint64_t kStrokeLimit = 400000;
// The keystrokes our drill may use at most, as a share of the reference's.
constexpr double kFewer = 0.75;

struct RaceResult {
  uint64_t strokes = 0;
  bool finished = false;
  double speed = 0;       // once every letter is in
  double speedLater = 0;  // after practice to a given number of keystrokes
};

// Our drill, as the tutor runs it.
RaceResult raceOurs(const DrillWords& words, const std::string& letters, uint32_t seed,
                    const std::string& finalText, uint64_t goOnTo) {
  ScriptedConsole console;
  seedRandom(seed);
  Learner person(seed);
  const std::string order = drillOrder(words);
  const std::string starts = wordStartLetters(order, words);
  std::vector<stats::KeyStrike> strikes;
  DrillPlan plan;
  RaceResult r;
  uint64_t strokes = 0;
  while (strokes < std::max(kStrokeLimit, goOnTo)) {
    if (strikes.size() > 2 * drill::kStrikeHistory)
      strikes.erase(strikes.begin(), strikes.end() - drill::kStrikeHistory);
    const size_t from =
        strikes.size() > drill::kStrikeHistory ? strikes.size() - drill::kStrikeHistory : 0;
    plan = planNextLine(order, {strikes.begin() + static_cast<std::ptrdiff_t>(from), strikes.end()},
                        DrillTarget{}, plan, starts)
               .plan;
    if (!r.finished && std::all_of(letters.begin(), letters.end(), [&](char c) {
          return plan.included.find(c) != std::string::npos;
        })) {
      r.finished = true;
      r.strokes = strokes;
      r.speed = person.speedOn(finalText);
    }
    if (r.finished && strokes >= goOnTo) break;
    const std::string line = makeDrillLine(plan, words);
    person.type(line, strikes);
    strokes += line.size();
  }
  if (!r.finished) {
    r.strokes = strokes;
    r.speed = person.speedOn(finalText);
  }
  r.speedLater = person.speedOn(finalText);
  return r;
}

// The reference tutor's policy, from what it documents: letters by their
// frequency in the language, the first six in from the start; per key and
// lesson the mean time of the right strikes, smoothed across lessons (alpha
// 0.1); confidence = target time / that time, speed alone; the next letter
// once every letter in has had a best confidence of 1; the focus the letter
// in with the lowest confidence below 1; lessons of 100-200 characters of
// words made by a letter table of three letters' context from the same
// words and weights as ours, each word started from a prefix of up to
// three letters that holds the focus, using only the letters in, the
// chance to end growing 1.3 times a letter, 3 to 10 letters, 5 tries.
class ReferencePolicy {
 public:
  ReferencePolicy(const DrillWords& words, const std::string& letters, uint32_t seed)
      : rng_(seed ^ 0x5bd1e995u) {
    auto addWord = [&](const std::string& w, double weight) {
      if (w.size() < 1 || !std::all_of(w.begin(), w.end(),
                                       [](char c) { return isLetter(static_cast<uint8_t>(c)); }))
        return;
      std::string h = "   " + w + " ";
      for (size_t i = 3; i < h.size(); ++i) {
        auto& next = table_[h.substr(i - 3, 3)];
        bool found = false;
        for (auto& [c, n] : next)
          if (c == h[i]) {
            n += weight;
            found = true;
          }
        if (!found) next.emplace_back(h[i], weight);
      }
      for (size_t len = 1; len <= 3 && len <= w.size(); ++len)
        prefixes_[w.substr(0, len)] += weight;
    };
    for (const std::string& w : words.sample().words())
      addWord(w, DrillWords::kSampleWeight * words.sample().occurrences(w));
    for (const std::string& w : words.listWords()) addWord(w, 1);
    // Letters by frequency in the language alone.
    order_ = letters;
    std::stable_sort(order_.begin(), order_.end(), [&](char a, char b) {
      return words.model().letterWeight(static_cast<uint8_t>(a)) >
             words.model().letterWeight(static_cast<uint8_t>(b));
    });
    included_ = std::min<size_t>(kFirst, order_.size());
  }

  bool allIn() const { return included_ == order_.size(); }
  std::string in() const { return order_.substr(0, included_); }

  std::string lesson() {
    const std::string in = order_.substr(0, included_);
    const char focus = focusKey();
    std::vector<std::pair<std::string, double>> starts;
    for (const auto& [p, n] : prefixes_)
      if (p.find(focus) != std::string::npos &&
          std::all_of(p.begin(), p.end(), [&](char c) { return in.find(c) != std::string::npos; }))
        starts.emplace_back(p, n);
    const size_t length =
        std::uniform_int_distribution<size_t>(kShortestLesson, kLongestLesson)(rng_);
    std::string text;
    for (int guard = 0; guard < 200 && text.size() < length; ++guard) {
      std::string w = word(in, starts);
      if (w.empty())
        w = std::string(1, focus) +
            in[std::uniform_int_distribution<size_t>(0, in.size() - 1)(rng_)] + focus;
      if (!text.empty() && text.size() + 1 + w.size() > length) break;
      text += (text.empty() ? "" : " ") + w;
    }
    return text;
  }

  // What one lesson's strikes say of each key.
  void lessonDone(const std::string& text, const std::vector<stats::KeyStrike>& strikes) {
    std::array<double, 256> sum{};
    std::array<uint32_t, 256> hits{};
    for (size_t i = 0; i < strikes.size(); ++i) {
      const auto& s = strikes[i];
      if (s.typed != s.expected || s.ms == 0 || s.expected <= 32) continue;
      sum[s.expected] += s.ms;
      ++hits[s.expected];
    }
    (void)text;
    for (size_t c = 0; c < 256; ++c) {
      if (hits[c] == 0) continue;
      const double lessonMean = sum[c] / hits[c];
      Key& k = keys_[c];
      k.time = k.seen ? k.time + kAlpha * (lessonMean - k.time) : lessonMean;
      k.seen = true;
      k.best = std::max(k.best, confidence(static_cast<uint8_t>(c)));
    }
    const bool ready =
        std::all_of(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(included_),
                    [&](char c) { return keys_[static_cast<uint8_t>(c)].best >= 1.0; });
    if (ready && included_ < order_.size()) ++included_;
  }

 private:
  static constexpr size_t kFirst = 6;
  static constexpr size_t kShortestLesson = 100, kLongestLesson = 200;
  static constexpr double kAlpha = 0.1;
  static constexpr double kTargetMs = 60000.0 / 175;
  static constexpr double kFirstEnd = 0.15;  // English words average five letters
  static constexpr double kEndGrowth = 1.3;
  static constexpr int kTries = 5;
  struct Key {
    double time = 0;
    double best = 0;
    bool seen = false;
  };

  double confidence(uint8_t c) const {
    const Key& k = keys_[c];
    return !k.seen || k.time <= 0 ? 0.0 : kTargetMs / k.time;
  }

  char focusKey() const {
    char focus = order_[included_ - 1];
    double lowest = 1.0;
    for (size_t i = 0; i < included_; ++i) {
      const double c = confidence(static_cast<uint8_t>(order_[i]));
      if (c < lowest) {
        lowest = c;
        focus = order_[i];
      }
    }
    return focus;
  }

  std::string word(const std::string& in,
                   const std::vector<std::pair<std::string, double>>& starts) {
    std::uniform_real_distribution<double> u(0, 1);
    for (int t = 0; t < kTries; ++t) {
      std::string w;
      if (!starts.empty()) {
        double total = 0;
        for (const auto& s : starts) total += s.second;
        double at = u(rng_) * total;
        for (const auto& s : starts) {
          if (at < s.second) {
            w = s.first;
            break;
          }
          at -= s.second;
        }
        if (w.empty()) w = starts.back().first;
      }
      while (w.size() < LetterModel::kLongest) {
        if (w.size() >= LetterModel::kShortest &&
            u(rng_) < kFirstEnd * std::pow(kEndGrowth, double(w.size() - LetterModel::kShortest)))
          break;
        const std::string h = std::string(3, ' ') + w;
        const auto at = table_.find(h.substr(h.size() - 3));
        if (at == table_.end()) break;
        double total = 0;
        for (const auto& [c, n] : at->second)
          if (c != ' ' && in.find(c) != std::string::npos) total += n;
        if (total == 0) break;
        double pick = u(rng_) * total;
        char next = 0;
        for (const auto& [c, n] : at->second) {
          if (c == ' ' || in.find(c) == std::string::npos) continue;
          next = c;
          if (pick < n) break;
          pick -= n;
        }
        w.push_back(next);
      }
      if (w.size() >= LetterModel::kShortest && w.size() <= LetterModel::kLongest) return w;
    }
    return {};
  }

  std::mt19937 rng_;
  std::unordered_map<std::string, std::vector<std::pair<char, double>>> table_;
  std::map<std::string, double> prefixes_;
  std::string order_;
  size_t included_ = 0;
  std::array<Key, 256> keys_{};
};

RaceResult raceReference(const DrillWords& words, const std::string& letters, uint32_t seed,
                         const std::string& finalText) {
  Learner person(seed);
  ReferencePolicy policy(words, letters, seed);
  RaceResult r;
  while (r.strokes < kStrokeLimit && !policy.allIn()) {
    const std::string text = policy.lesson();
    std::vector<stats::KeyStrike> strikes;
    person.type(text, strikes);
    r.strokes += text.size();
    policy.lessonDone(text, strikes);
  }
  r.finished = policy.allIn();
  r.speed = person.speedOn(finalText);
  return r;
}

// Both policies on one learner each, the same seed: the figures of the
// targets, and with one key stuck whether every letter came in.
struct TargetPair {
  TargetRun ours, theirs;
};
TargetPair raceTargets(const DrillWords& words, const std::string& letters, uint32_t seed,
                       const std::string& text, const std::vector<uint32_t>& common, char stuck) {
  TargetPair result;
  for (int who = 0; who < 2; ++who) {
    ScriptedConsole console;
    seedRandom(seed);
    ForgettingLearner person(seed, letters, common, stuck);
    const std::string order = drillOrder(words);
    const std::string starts = wordStartLetters(order, words);
    std::vector<stats::KeyStrike> history;
    DrillPlan plan;
    ReferencePolicy reference(words, letters, seed);
    Policy ours{
        [&] {
          const size_t from =
              history.size() > drill::kStrikeHistory ? history.size() - drill::kStrikeHistory : 0;
          plan = planNextLine(order,
                              {history.begin() + static_cast<std::ptrdiff_t>(from), history.end()},
                              DrillTarget{}, plan, starts)
                     .plan;
          return makeDrillLine(plan, words);
        },
        [&](const std::string&, const std::vector<stats::KeyStrike>& s) {
          history.insert(history.end(), s.begin(), s.end());
          if (history.size() > 2 * drill::kStrikeHistory)
            history.erase(history.begin(), history.end() - drill::kStrikeHistory);
        },
        [&] {
          return std::all_of(letters.begin(), letters.end(),
                             [&](char c) { return plan.included.find(c) != std::string::npos; });
        },
        [&] { return plan.included; }};
    Policy theirs{[&] { return reference.lesson(); },
                  [&](const std::string& t, const std::vector<stats::KeyStrike>& s) {
                    reference.lessonDone(t, s);
                  },
                  [&] { return reference.allIn(); }, [&] { return reference.in(); }};
    (who == 0 ? result.ours : result.theirs) =
        runTargets(person, who == 0 ? ours : theirs, letters, common, text, stuck != 0);
  }
  return result;
}

// The commonest pairs of letters of a text.
std::vector<uint32_t> commonPairs(const std::string& text, size_t most) {
  std::unordered_map<uint32_t, size_t> count;
  for (size_t i = 1; i < text.size(); ++i)
    if (text[i - 1] != ' ' && text[i] != ' ')
      ++count[static_cast<uint8_t>(text[i - 1]) * 256u + static_cast<uint8_t>(text[i])];
  std::vector<std::pair<size_t, uint32_t>> byCount;
  for (const auto& [p, n] : count) byCount.emplace_back(n, p);
  std::sort(byCount.rbegin(), byCount.rend());
  std::vector<uint32_t> out;
  for (size_t i = 0; i < byCount.size() && i < most; ++i) out.push_back(byCount[i].second);
  return out;
}

// The held-out sentences as the learner meets them: the letters taught and
// the blanks between words, in small letters.
std::string finalText(const std::vector<std::string>& lines, const std::string& letters) {
  std::string text;
  for (const std::string& line : lines)
    for (const std::string& w : wordsOf(line)) {
      std::string keep;
      for (char c : w) {
        char small = c;
        if (const uint8_t base = unshiftedOf(static_cast<uint8_t>(c)); base != 0 && isLetter(base))
          small = static_cast<char>(base);
        if (letters.find(small) != std::string::npos) keep.push_back(small);
      }
      if (!keep.empty()) text += (text.empty() ? "" : " ") + keep;
    }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  int seeds = 50;
  bool strict = false, bound = false, targets = true;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seeds" && i + 1 < argc) {
      seeds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--layouts" && i + 1 < argc) {
      std::stringstream list(argv[++i]);
      for (std::string name; std::getline(list, name, ',');) only.push_back(name);
    } else if (a == "--strict") {
      strict = true;
    } else if (a == "--bound") {
      bound = true;
    } else if (a == "--no-targets") {
      targets = false;
    } else if (a == "--show") {
      showLines = true;
    } else {
      std::cerr << "usage: drill_bench [--seeds N] [--layouts uk,us,...] [--show] [--bound] "
                   "[--no-targets] "
                   "[--strict]\n";
      return 2;
    }
  }
  const Sample english = loadSample("vx.txt");
  std::vector<std::string> englishLines = english.drill;
  for (const auto* part : {&english.heldModel, &english.heldText})
    englishLines.insert(englishLines.end(), part->begin(), part->end());
  bool met = true;
  std::printf("Drill: a typist at 70 ms a key, no errors, from an empty record (%d lines)\n",
              kTypistLines);
  std::printf("%-10s %4s %5s %4s %5s %6s %10s %5s %9s %6s %6s %4s %9s\n", "layout", "run1", "real1",
              "run", "real", "real10", "bpc10/real", "known", "rest/fw", "focus%", "share", "k@36",
              "plan ms");
  struct TargetRace {
    std::string layout;
    std::vector<TargetPair> runs, stuck;
  };
  std::vector<TargetRace> targetRaces;
  struct Race {
    std::string layout;
    std::vector<double> ours, theirs, oursKpm, theirsKpm, oursLaterKpm, bestKpm, bestFullKpm;
    int oursDone = 0, theirsDone = 0;
  };
  std::vector<Race> races;
  struct Natural {
    std::string layout, sample;
    double matchedRatio;
    size_t matched, ten;
    double minRealTen;
    size_t fewestOwn, fewestLanguage;
    int fewestLine;
    char fewestFocus;
  };
  std::vector<Natural> natural;
  for (const Layout& layout : kLayouts) {
    if (!only.empty() && std::find(only.begin(), only.end(), layout.name) == only.end()) continue;
    if (!loadLayout(layout.name)) {
      met = false;
      continue;
    }
    ScriptedConsole console;
    std::vector<std::string> full = wordList(layout, SIZE_MAX);
    // The sample as the tutor chooses it: the English one, or the
    // language's own where the English is not in the language.
    const Sample sample =
        inLanguage(englishLines, full, !isXkb(layout)) ? english : loadSample(layout.sample);
    // The drill's own words as the tutor reads them: a plain list spread
    // evenly, a hunspell dictionary's forms of stems stepped through.
    const DrillWords words(sample.drill, isXkb(layout)
                                             ? wordList(layout, DrillWords::kListLimit)
                                             : spreadEvenly(full, DrillWords::kListLimit));
    std::unordered_set<std::string> real;
    real.insert(full.begin(), full.end());
    const TypistFigures f = runTypist(words, real, full, sample);
    natural.push_back({layout.name, &sample == &english ? "vx.txt" : layout.sample,
                       f.bpcMatchedRatio, f.matchedLines, f.tenLines, f.minRealTen, f.fewestOwn,
                       f.fewestLanguage, f.fewestLine, f.fewestFocus});
    // Naturalness against matched real text on every shipped layout; and
    // in the languages beyond English nine real words in ten in every line
    // once ten keys are in.
    const bool ownLanguage = &sample != &english;
    met = met && (layout.linesOnly || (f.matchedLines > 0 && f.bpcMatchedRatio <= 1.1)) &&
          (!ownLanguage || f.minRealTen >= 0.9);
    std::printf(
        "%-10s %4zu %4.0f%% %4zu %4.0f%% %5.0f%% %4.2f/%-4.2f %5.2f %4.2f/%3.0f%% %5.0f%% %5.1f%% "
        "%4zu %4.2f/%-4.2f\n",
        layout.name.c_str(), f.firstRun, 100 * f.firstReal, f.maxRun, 100 * f.minReal,
        100 * f.realAfterTen, f.bpcDrill, f.bpcReal, f.bpcKnownRatio, f.bpcRestRatio,
        100 * f.focusWordShare, 100 * f.focusPresent, 100 * f.focusShare, f.keysAfter36,
        f.planMedianMs, f.planMaxMs);
    // The plain ratio of bits per character is shown, no longer a target:
    // it penalises the focus share that the lines must carry.
    met = met &&
          (layout.linesOnly || (f.maxRun < 4 && f.minReal >= 0.5 && f.realAfterTen >= 0.9 &&
                                f.focusPresent >= 0.95 && f.focusShare >= 0.15 &&
                                f.focusShare <= 0.25 && f.keysAfter36 >= 22 && f.planMaxMs < 1.0));
    if (layout.linesOnly) continue;

    // The letters both policies teach: the small letters of the keys that
    // the language uses, as our order puts them first.
    const std::string order = drillOrder(words);
    std::string letters;
    for (char c : order) {
      const auto u = static_cast<uint8_t>(c);
      if (!isLetter(u) || unshiftedOf(u) != 0) break;
      letters.push_back(c);
    }
    const std::string text = finalText(sample.heldText, letters);
    Race race{layout.name, {}, {}, {}, {}, {}, {}, {}, 0, 0};
    for (int s = 1; s <= seeds; ++s) {
      const auto seed = static_cast<uint32_t>(s);
      const RaceResult theirs = raceReference(words, letters, seed, text);
      const RaceResult ours = raceOurs(words, letters, seed, text, theirs.strokes);
      race.ours.push_back(double(ours.strokes));
      race.theirs.push_back(double(theirs.strokes));
      race.oursKpm.push_back(ours.speed);
      race.oursLaterKpm.push_back(ours.speedLater);
      race.theirsKpm.push_back(theirs.speed);
      if (bound) {
        const Learner fresh(seed);
        race.bestKpm.push_back(fresh.bestSpeedOn(text, kFewer * double(theirs.strokes)));
        race.bestFullKpm.push_back(fresh.bestSpeedOn(text, double(theirs.strokes)));
        // The reference itself reached its speed with those keystrokes: a
        // bound below it would be no bound.
        if (race.bestFullKpm.back() < theirs.speed) {
          std::fprintf(stderr,
                       "drill_bench: the bound (%.1f) is below what the reference reached (%.1f)\n",
                       race.bestFullKpm.back(), theirs.speed);
          return 2;
        }
      }
      race.oursDone += ours.finished;
      race.theirsDone += theirs.finished;
    }
    races.push_back(race);
    if (targets) {
      TargetRace tr{layout.name, {}, {}};
      const std::vector<uint32_t> common = commonPairs(text, 100);
      const char stuck = letters.find('u') != std::string::npos ? 'u' : letters[8];
      for (int s = 1; s <= seeds; ++s) {
        const auto seed = static_cast<uint32_t>(s);
        tr.runs.push_back(raceTargets(words, letters, seed, text, common, 0));
        tr.stuck.push_back(raceTargets(words, letters, seed, text, common, stuck));
      }
      targetRaces.push_back(tr);
    }
  }
  std::printf(
      "\nrun1/real1: the first line's longest run of one key and its share of real words;\n"
      "run/real: the longest run and the lowest real-word share of any line; real10: real\n"
      "words once ten keys are in; bpc10/real: bits per character of those lines against\n"
      "held-out sample text with the same letters; known: their ratio over the lines whose\n"
      "focus the held-out text uses; rest/fw: the ratio of the words without the focus, and\n"
      "the share of the characters in words with it; focus%%: lines holding the focus key;\n"
      "share: its median share of a line's strokes; k@36: keys in after 36 lines; plan ms:\n"
      "median/max to plan a line with 10,000 strikes.\n");
  std::printf(
      "\nSimulated learner, %d seeds: keystrokes until every letter is in (mean), and keys\n"
      "per minute on held-out sentences then (mean); ours against the reference policy;\n"
      "\"ours later\": ours going on to the reference's keystrokes; done: runs that got\n"
      "every letter in within %llu keystrokes\n",
      seeds, static_cast<unsigned long long>(kStrokeLimit));
  if (bound)
    std::printf(
        "best 75/100%%: the most any teaching could reach with 75 %% of the reference's\n"
        "keystrokes and with all of them, knowing each learner's own curves\n");
  std::printf("%-10s %10s %10s %7s %9s %9s %11s %9s%s\n", "layout", "ours", "reference", "fewer",
              "ours kpm", "ref kpm", "ours later", "done", bound ? "  best 75/100%" : "");
  for (const Race& r : races) {
    const double fewer = 1.0 - mean(r.ours) / mean(r.theirs);
    std::printf("%-10s %10.0f %10.0f %6.0f%% %9.0f %9.0f %11.0f %4d/%-4d", r.layout.c_str(),
                mean(r.ours), mean(r.theirs), 100 * fewer, mean(r.oursKpm), mean(r.theirsKpm),
                mean(r.oursLaterKpm), r.oursDone, r.theirsDone);
    if (bound) std::printf("  %6.0f/%-4.0f", mean(r.bestKpm), mean(r.bestFullKpm));
    std::printf("\n");
    // Shown, no longer a target: under this learner natural text is already
    // near the best spread of practice (see --bound).
    (void)fewer;
  }
  if (targets) {
    std::printf(
        "\nThe learner who forgets (bench/README.md), %d seeds, ours - reference paired, mean\n"
        "[95 %% interval]. 1: slowest letter / slowest of the 100 commonest pairs in context,\n"
        "ms, and held-out speed, %% of the reference's, at 20k/45k/90k keystrokes; 2: keystrokes\n"
        "and days until every letter and pair is within criterion (runs within 300k each);\n"
        "3: next day's held-out speed and accuracy, %%; 4: share of keystrokes on keys and pairs\n"
        "below criterion; 6: runs with one letter stuck at 420 ms that got every letter in\n"
        "within 120k keystrokes\n",
        seeds);
    for (const TargetRace& tr : targetRaces) {
      // The layout's own character set, so that its letters below are
      // printed as its letters and not as those of the last layout loaded.
      loadLayout(tr.layout);
      std::printf("%s\n", tr.layout.c_str());
      for (size_t c = 0; c < kCheckpoints.size(); ++c) {
        std::vector<double> ol, tl, op, tp, os, ts;
        for (const TargetPair& r : tr.runs) {
          ol.push_back(r.ours.slowLetter[c]);
          tl.push_back(r.theirs.slowLetter[c]);
          op.push_back(r.ours.slowPair[c]);
          tp.push_back(r.theirs.slowPair[c]);
          os.push_back(100 * r.ours.speed[c] / r.theirs.speed[c]);
          ts.push_back(100);
        }
        const Paired letter = paired(ol, tl), pair = paired(op, tp), speed = paired(os, ts);
        std::printf(
            "  1 @%3lluk letter %6.0f vs %6.0f ms (%+5.1f%% [%+.0f, %+.0f] ms)  pair %6.0f vs "
            "%6.0f "
            "(%+5.1f%% [%+.0f, %+.0f] ms)  speed %+5.1f%% [%+.1f, %+.1f]\n",
            static_cast<unsigned long long>(kCheckpoints[c] / 1000), mean(ol), mean(tl),
            100 * (mean(ol) / mean(tl) - 1), letter.low, letter.high, mean(op), mean(tp),
            100 * (mean(op) / mean(tp) - 1), pair.low, pair.high, speed.mean, speed.low,
            speed.high);
        const double need = c < 2 ? 0.8 : 1.0;
        // What no teaching can beat, for this learner: a target below it
        // is out of reach, not missed by the drill.
        std::vector<double> least;
        for (const TargetPair& run : tr.runs) least.push_back(run.ours.leastLetter[c]);
        const double neededLetter = need * mean(tl);
        std::printf("           bound: slowest letter at least %6.0f ms (target %6.0f): %s\n",
                    mean(least), neededLetter,
                    mean(least) > neededLetter ? "out of reach" : "within reach");
        // Where neither policy has brought its slowest letter in, both
        // slowest letters are a letter never typed, at its first time: the
        // pace of bringing keys in decides the figure, not what either
        // teaches of the keys in.
        int neither = 0;
        std::vector<double> olIn, tlIn;
        for (const TargetPair& run : tr.runs) {
          if (!run.ours.slowestIn[c] && !run.theirs.slowestIn[c]) {
            ++neither;
            continue;
          }
          olIn.push_back(run.ours.slowLetter[c]);
          tlIn.push_back(run.theirs.slowLetter[c]);
        }
        if (neither > 0)
          std::printf(
              "           slowest letter not yet in for either policy: %d/%zu runs; the others: "
              "%6.0f vs %6.0f ms (%+5.1f%%)\n",
              neither, tr.runs.size(), mean(olIn), mean(tlIn),
              olIn.empty() ? 0.0 : 100 * (mean(olIn) / mean(tlIn) - 1));
        met =
            met && mean(ol) <= need * mean(tl) && mean(op) <= need * mean(tp) && speed.mean >= -2.0;
      }
      std::vector<double> ow, tw, od, td, on, tn, oa, ta, ob, tb;
      int oWithin = 0, tWithin = 0, oStuck = 0, tStuck = 0;
      for (const TargetPair& r : tr.runs) {
        // A run not within criterion by the limit counts at the limit: a
        // floor under what it would need.
        const auto at = [](const TargetRun& t) {
          return t.strokesWithin > 0 ? t.strokesWithin : double(kWithinLimit);
        };
        ow.push_back(at(r.ours));
        tw.push_back(at(r.theirs));
        od.push_back(r.ours.daysWithin);
        td.push_back(r.theirs.daysWithin);
        oWithin += r.ours.strokesWithin > 0;
        tWithin += r.theirs.strokesWithin > 0;
        on.push_back(100 * (r.ours.nextDaySpeed / r.theirs.nextDaySpeed - 1));
        tn.push_back(0);
        oa.push_back(100 * (r.ours.nextDayAccuracy - r.theirs.nextDayAccuracy));
        ta.push_back(0);
        ob.push_back(100 * r.ours.belowShare);
        tb.push_back(100 * r.theirs.belowShare);
      }
      for (const TargetPair& r : tr.stuck) {
        oStuck += r.ours.allInByStuckLimit;
        tStuck += r.theirs.allInByStuckLimit;
      }
      const Paired within = paired(ow, tw), next = paired(on, tn), acc = paired(oa, ta),
                   share = paired(ob, tb);
      std::printf("  2 within: %6.0f vs %6.0f keystrokes (%+5.1f%% [%+.0f, %+.0f]), runs %d/%d\n",
                  mean(ow), mean(tw), 100 * (mean(ow) / mean(tw) - 1), within.low, within.high,
                  oWithin, tWithin);
      // The runs not within criterion that only letters new after a blank
      // held out, and those letters by how often; then what held the runs
      // out at all: letters new after a blank, letters whose key alone is
      // not within criterion, and common pairs.
      int onlyStarts = 0, notWithin = 0;
      std::map<std::string, int> startLetters, keyLetters, heldPairs;
      for (const TargetPair& r : tr.runs) {
        if (r.ours.strokesWithin > 0) continue;
        ++notWithin;
        onlyStarts += r.ours.onlyWordStarts;
        for (char l : r.ours.wordStarts) ++startLetters[std::string(1, l)];
        for (char l : r.ours.keysHeld) ++keyLetters[std::string(1, l)];
        for (uint32_t p : r.ours.pairsHeld)
          ++heldPairs[std::string{static_cast<char>(p >> 8), static_cast<char>(p & 0xFF)}];
      }
      // The commonest few, in UTF-8, by how often.
      const auto commonest = [](const std::map<std::string, int>& counts) {
        std::vector<std::pair<int, std::string>> byCount;
        for (const auto& [what, n] : counts) byCount.emplace_back(n, what);
        std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
          return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        std::string text;
        for (size_t i = 0; i < byCount.size() && i < 6; ++i)
          text += std::string(text.empty() ? "" : " ") + charset::toUtf8(byCount[i].second) + " " +
                  std::to_string(byCount[i].first);
        return text;
      };
      std::printf(
          "           ours not within: %d runs, %d of them held out only by letters new after a "
          "blank (%s)\n",
          notWithin, onlyStarts, commonest(startLetters).c_str());
      std::printf("           held out by keys alone (%s), by pairs (%s)\n",
                  commonest(keyLetters).c_str(), commonest(heldPairs).c_str());
      std::vector<double> leastWithin;
      for (const TargetPair& r : tr.runs) leastWithin.push_back(r.ours.leastWithin);
      std::printf(
          "           bound: every letter within criterion takes at least %6.0f keystrokes "
          "(target %6.0f): %s\n",
          mean(leastWithin), 0.75 * mean(tw),
          mean(leastWithin) > 0.75 * mean(tw) ? "out of reach" : "within reach");
      std::printf("  3 next day: speed %+5.2f%% [%+.2f, %+.2f], accuracy %+5.2f [%+.2f, %+.2f]\n",
                  next.mean, next.low, next.high, acc.mean, acc.low, acc.high);
      std::printf("  4 below criterion: ours %4.1f%%, reference %4.1f%% (%+.1f [%+.1f, %+.1f])\n",
                  mean(ob), mean(tb), share.mean, share.low, share.high);
      std::printf("  6 stuck key: ours %d/%zu, reference %d/%zu\n", oStuck, tr.stuck.size(), tStuck,
                  tr.stuck.size());
      met = met && oWithin == static_cast<int>(tr.runs.size()) && mean(ow) <= 0.75 * mean(tw) &&
            next.low >= -1.0 && acc.low >= -1.0 && oStuck == static_cast<int>(tr.stuck.size());
    }
  }
  std::printf(
      "\n5: bits per character of the lines once ten keys are in over matched real text\n"
      "(held-out words with the same letters and the same share of characters in words\n"
      "holding the focus), over the lines that could be matched; and the lowest share of\n"
      "real words (in the language's word list or sample) of any such line\n");
  if (bound)
    std::printf(
        "bound: the fewest different real words made of the keys in that hold the focus letter\n"
        "in any such line, among the drill's own words and in the whole language (list and\n"
        "sample), and that line: a line holds each at most twice, and with none a line that\n"
        "holds the focus cannot be all real words\n");
  std::printf("%-10s %-7s %9s %9s %8s%s\n", "layout", "sample", "matched", "lines", "min real",
              bound ? "  focus words own/language (line, focus)" : "");
  for (const Natural& n : natural) {
    std::printf("%-10s %-7s %9.3f %4zu/%-4zu %7.0f%%", n.layout.c_str(), n.sample.c_str(),
                n.matchedRatio, n.matched, n.ten, 100 * n.minRealTen);
    if (bound && n.fewestOwn != SIZE_MAX)
      std::printf("  %zu/%zu (%d, %s)", n.fewestOwn, n.fewestLanguage, n.fewestLine,
                  charset::toUtf8(std::string(1, n.fewestFocus)).c_str());
    std::printf("\n");
  }
  std::printf("\n%s\n", met ? "Every target met." : "Some target missed (see above).");
  return strict && !met ? 1 : 0;
}
