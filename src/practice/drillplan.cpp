#include "practice/drillplan.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>

#include "base/charset.h"
#include "base/checked.h"
#include "console/console.h"
#include "keyboard/learningorder.h"

namespace {

constexpr int kRandomRange = 32768;
// What the next two weakest keys add to a word's weight, for each time they
// occur in it; the focus key has words of its own.
constexpr std::array<double, 2> kWeakWeight = {0.6, 0.3};
// The focus key's share of a line's strokes (spaces included): a word that
// holds it comes next whenever the line is below this share.
constexpr double kFocusShare = 0.2;
// A focus key with fewer real words than this gets made-up words too, in
// proportion, so that its lines are not a few words again and again.
constexpr size_t kFocusWords = 3;
constexpr size_t kSymbolWords = 4;
// How much likelier a word the text begins with a capital is, as a capital's
// word, than a word of its small letter capitalised.
constexpr double kTextCapitals = 8;
// Key groups: what a line is made of with no text at all.
constexpr size_t kShortestGroup = 2;
constexpr size_t kGroupSpread = 4;
// Tries at a word that does not fit or repeats the one before it.
constexpr int kWordTries = 80;
constexpr int kMisfits = 6;
// Characters that follow a word, and characters that open one; any other
// symbol joins two words.
constexpr std::string_view kClosing = ",.;:!?)]}>%'\"";
constexpr std::string_view kOpening = "([{<#$@&*~`^\x9c";

double random01() { return static_cast<double>(randomNumber() % kRandomRange) / kRandomRange; }

// An index drawn from the weights; the weights must not all be 0.
size_t pickWeighted(const std::vector<FittingWord>& words) {
  double total = 0;
  for (const auto& w : words) total += w.weight;
  double at = random01() * total;
  for (size_t i = 0; i < words.size(); ++i) {
    if (at < words[i].weight) return i;
    at -= words[i].weight;
  }
  return words.size() - 1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLetterCode(uint8_t c) { return charset::isLetter(charset::toCodePoint(c)); }

class LineMaker {
 public:
  LineMaker(const DrillPlan& plan, const DrillWords& words)
      : plan_(plan),
        words_(words),
        keys_(keySetOf(plan.included)),
        focus_(static_cast<uint8_t>(plan.focus)),
        general_(words.wordsWithin(keys_)) {
    for (FittingWord& w : general_) w.weight *= 1.0 + weakness(*w.word);
    const uint8_t base = unshiftedOf(focus_);
    if (!plan.focusPair.empty()) {
      // A pair: the words that hold it, the ones where it is dense most.
      unit_ = plan.focusPair;
      for (FittingWord w : words.wordsWithin(keys_, focus_)) {
        const auto n = static_cast<double>(occurrences(*w.word));
        if (n == 0) continue;
        w.weight *= n * n / static_cast<double>(w.word->size() + 1);
        focused_.push_back(w);
      }
    } else if (isLetterCode(focus_) && base != 0 && isLetterCode(base) && keys_.test(base)) {
      // A capital: words that begin with its small letter, capitalised.
      capitalOf_ = base;
      // The words the text itself begins with the capital ("The", "It")
      // read as the language does, at the head of a sentence; words of
      // its small letter capitalised come after them, and so do names,
      // which the text never writes small ("Varga" line after line is no
      // drill of V). A capital alone ("K,") is an initial, no word.
      for (FittingWord w : words.wordsWithin(keys_, focus_, 0))
        if (static_cast<uint8_t>(w.word->front()) == focus_ && w.word->size() > 1 &&
            isLetterCode(static_cast<uint8_t>((*w.word)[1]))) {
          if (words.isReal(static_cast<char>(base) + w.word->substr(1))) w.weight *= kTextCapitals;
          focused_.push_back(w);
        }
      for (const FittingWord& w : words.wordsWithin(keys_, base))
        if (static_cast<uint8_t>(w.word->front()) == base) focused_.push_back(w);
    } else if (!isDigit(plan.focus)) {
      // A letter, or a symbol as the text uses it ("sea," "don't"); the
      // words where it is dense weigh most.
      focused_ = words.wordsWithin(keys_, focus_);
      for (FittingWord& w : focused_) {
        const auto n = static_cast<double>(std::count(w.word->begin(), w.word->end(), plan.focus));
        w.weight *= n / std::sqrt(static_cast<double>(w.word->size() + 1));
      }
    }
  }

  std::string line() {
    std::string text, before;
    size_t focusCount = 0;
    int misfits = 0;
    // Words missed or typed slowly lately come first.
    size_t againIn = 0;
    for (const std::string& w : plan_.again) {
      if (againIn == drill::kWordsAgain) break;
      if (!fits(w) || !isRealWord(w) || text.size() + 1 + w.size() > drill::kLineLimit) continue;
      if (!text.empty()) text.push_back(' ');
      text += w;
      focusCount += occurrences(w) * unit_.size();
      before = w;
      ++againIn;
    }
    for (int tries = 0; tries < kWordTries && misfits < kMisfits; ++tries) {
      const bool wantFocus =
          static_cast<double>(focusCount) <= kFocusShare * static_cast<double>(text.size());
      std::string word = wantFocus ? focusWord() : generalWord();
      if (word.empty()) continue;
      if (word == before && variety()) continue;
      // With words to spare, none twice in a line.
      if (!wantFocus && general_.size() >= 2 * drill::kEnoughWords && inLine(text, word)) continue;
      // A word after the first needs a blank before it.
      if (!text.empty() && text.size() + 1 >= drill::kLineLimit) break;
      const size_t room = text.empty() ? drill::kLineLimit : drill::kLineLimit - text.size() - 1;
      if (word.size() > room) {
        ++misfits;
        continue;
      }
      if (!text.empty()) text.push_back(' ');
      text += word;
      focusCount += occurrences(word) * unit_.size();
      before = word;
    }
    if (text.empty()) text = keyGroup(true);
    // Whatever the words were, the focus key is in its line.
    if (focusCount == 0) {
      const std::string group = unit_.size() > 1 ? unit_ : keyGroup(true);
      while (!text.empty() && text.size() + 1 + group.size() > drill::kLineLimit) {
        const size_t blank = text.rfind(' ');
        text.resize(blank == std::string::npos ? 0 : blank);
      }
      text += (text.empty() ? "" : " ") + group;
    }
    return text;
  }

 private:
  size_t occurrences(const std::string& word) const {
    size_t n = 0;
    for (size_t at = word.find(unit_); at != std::string::npos;
         at = word.find(unit_, at + unit_.size()))
      ++n;
    return n;
  }

  bool fits(const std::string& word) const {
    return std::all_of(word.begin(), word.end(),
                       [this](char c) { return keys_.test(static_cast<uint8_t>(c)); });
  }

  // A word of the text or the list, capitalised or not.
  bool isRealWord(const std::string& word) const {
    if (words_.isReal(word)) return true;
    const uint8_t small = unshiftedOf(static_cast<uint8_t>(word[0]));
    return small != 0 && words_.isReal(static_cast<char>(small) + word.substr(1));
  }

  static bool inLine(const std::string& text, const std::string& word) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
      const size_t end = at + word.size();
      if ((at == 0 || text[at - 1] == ' ') && (end == text.size() || text[end] == ' ')) return true;
    }
    return false;
  }

  bool variety() const { return general_.size() > 1 || plan_.included.size() > 1; }

  double weakness(const std::string& word) const {
    double extra = 0;
    for (size_t rank = 1; rank <= kWeakWeight.size() && rank < plan_.weakest.size(); ++rank)
      extra += kWeakWeight[rank - 1] *
               static_cast<double>(std::count(word.begin(), word.end(), plan_.weakest[rank]));
    return extra;
  }

  // A word of the keys in: a real one whenever enough fit, else real ones
  // in their share of kEnoughWords and made-up ones for the rest.
  std::string generalWord() {
    if (!general_.empty() &&
        (general_.size() >= drill::kEnoughWords ||
         random01() * drill::kEnoughWords < static_cast<double>(general_.size())))
      return *general_[pickWeighted(general_)].word;
    std::string made = words_.model().makeWord(keys_);
    return made.empty() ? keyGroup(false) : made;
  }

  // A word that holds the focus key.
  std::string focusWord() {
    if (unit_.size() > 1) {
      if (!focused_.empty()) return *focused_[pickWeighted(focused_)].word;
      return unit_;
    }
    if (isDigit(plan_.focus)) return number();
    // Real words with the focus in their share of kFocusWords, and no more
    // than the real words of the keys in have of kEnoughWords.
    // A symbol is as natural put to any word as in the text's few words
    // that hold it, and those would come again and again.
    const double enough = isLetterCode(focus_) ? kFocusWords : kFocusWords * kSymbolWords;
    double realShare = std::min(1.0, static_cast<double>(focused_.size()) / enough);
    if (general_.size() < drill::kEnoughWords)
      realShare = std::min(realShare, static_cast<double>(general_.size()) / drill::kEnoughWords);
    const bool real = !focused_.empty() && random01() < realShare;
    std::string word;
    if (real) {
      word = *focused_[pickWeighted(focused_)].word;
    } else if (!isLetterCode(focus_)) {
      return withSymbol();
    } else if (capitalOf_ != 0) {
      word = words_.model().makeWord(keys_, 0, capitalOf_);
    } else {
      word = words_.model().makeWord(keys_, focus_);
    }
    // The letter model knows nothing that fits: a real word, however few
    // there are, before a group of keys.
    if (word.empty() && !focused_.empty()) word = *focused_[pickWeighted(focused_)].word;
    if (word.empty()) return keyGroup(true);
    if (capitalOf_ != 0 && static_cast<uint8_t>(word.front()) == capitalOf_)
      word.front() = plan_.focus;
    return word;
  }

  // Two to four digits of those in, the focus among them.
  std::string number() {
    std::string digits;
    for (char c : plan_.included)
      if (isDigit(c)) digits.push_back(c);
    // One digit alone makes short numbers, never four of it in a row.
    const size_t length = digits.size() == 1 ? 1 + static_cast<size_t>(randomNumber()) % 3
                                             : 2 + static_cast<size_t>(randomNumber()) % 3;
    std::string n;
    while (n.size() < length) {
      size_t pick = static_cast<size_t>(randomNumber()) % digits.size();
      // Never a third of one digit in a row where another digit is in.
      if (n.size() >= 2 && n[n.size() - 1] == digits[pick] && n[n.size() - 2] == digits[pick])
        pick = (pick + 1) % digits.size();
      n.push_back(digits[pick]);
    }
    if (n.find(plan_.focus) == std::string::npos)
      n[static_cast<size_t>(randomNumber()) % n.size()] = plan_.focus;
    return n;
  }

  // A real word with the symbol where a writer puts it: after the word, in
  // front of it, or between two words.
  std::string withSymbol() {
    std::string word = plainWord();
    if (kClosing.find(plan_.focus) != std::string_view::npos) return word + plan_.focus;
    if (kOpening.find(plan_.focus) != std::string_view::npos) return plan_.focus + word;
    return word + plan_.focus + plainWord();
  }

  // A word of letters alone, for a symbol to go with.
  std::string plainWord() {
    constexpr int kTries = 8;
    std::string word;
    for (int i = 0; i < kTries; ++i) {
      word = generalWord();
      if (std::all_of(word.begin(), word.end(),
                      [](char c) { return isLetterCode(static_cast<uint8_t>(c)); }))
        break;
    }
    return word;
  }

  // With no text to learn from: two to five of the keys in, the weak ones
  // most often, never one key three times running; holding the focus key
  // when asked.
  std::string keyGroup(bool withFocus) {
    std::vector<FittingWord> keys;
    std::vector<std::string> single;
    single.reserve(plan_.included.size());
    for (char c : plan_.included) single.emplace_back(1, c);
    for (size_t i = 0; i < single.size(); ++i) {
      const size_t rank = plan_.weakest.find(single[i][0]);
      keys.push_back({&single[i], rank == 0 ? 4.0 : rank < 3 ? 2.0 : 1.0});
    }
    const size_t length = kShortestGroup + static_cast<size_t>(randomNumber()) % kGroupSpread;
    std::string group;
    for (size_t i = 0; i < length; ++i) {
      char c = single[pickWeighted(keys)][0];
      if (group.size() >= 2 && group[group.size() - 1] == c && group[group.size() - 2] == c &&
          single.size() > 1) {
        --i;
        continue;
      }
      group.push_back(c);
    }
    if (withFocus && group.find(plan_.focus) == std::string::npos)
      group[static_cast<size_t>(randomNumber()) % group.size()] = plan_.focus;
    return group;
  }

  const DrillPlan& plan_;
  const DrillWords& words_;
  KeySet keys_;
  uint8_t focus_;
  std::string unit_ = std::string(1, static_cast<char>(focus_));  // the key or pair in focus
  uint8_t capitalOf_ = 0;  // the small letter of a capital focus
  std::vector<FittingWord> general_;
  std::vector<FittingWord> focused_;
};

std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    const size_t end = std::min(line.find(' ', i), line.size());
    if (end > i) words.push_back(line.substr(i, end - i));
    i = end + 1;
  }
  return words;
}

}  // namespace

namespace {

double confidenceOf(const DrillKeyFigures& key, const DrillTarget& target) {
  const double speed = key.timed == 0 ? 0.0 : target.keyMs() / key.emaMs;
  const double accuracy = (1.0 - key.errorRate()) / DrillTarget::kAccuracy;
  const double volume = static_cast<double>(key.strikes) / drill::kLearnedStrikes;
  return std::min({speed, accuracy, volume});
}

// One more strike of a key or pair: `recent` tells whether it is among the
// latest kRecentStrikes of it.
void addStrike(DrillKeyFigures& key, bool right, uint32_t ms, bool recent) {
  ++key.strikes;
  if (recent) {
    ++key.recent;
    if (!right) ++key.recentWrong;
  }
  // The first key of a line has no time of its own, and a pause says
  // nothing about how fast the key is typed.
  if (right && ms > 0 && ms <= stats::kPauseMs) {
    key.emaMs = key.timed == 0 ? ms : key.emaMs + drill::kAlpha * (ms - key.emaMs);
    ++key.timed;
  }
}

}  // namespace

PairFigureTable pairFigures(const std::vector<stats::KeyStrike>& strikes,
                            const DrillTarget& target) {
  // A pair is two printable keys in one line (a line's first strike has no
  // time), the first struck right. The strikes are in the character set's
  // codes, one byte each, so that a pair is one of 65536.
  auto pairAt = [&](size_t i) -> int {
    const auto& a = strikes[i - 1];
    const auto& b = strikes[i];
    if (b.ms == 0 || a.expected <= 32 || b.expected <= 32 || b.typed < 32 || a.typed != a.expected)
      return -1;
    return checked::narrow<uint8_t>(a.expected) * 256 + checked::narrow<uint8_t>(b.expected);
  };
  // Each pair's place in a short list of the pairs struck, through a table
  // of every possible pair: a map would cost most of a line's planning.
  constexpr uint32_t kNone = 0xFFFFFFFFu;
  std::vector<uint32_t> slot(65536, kNone);
  std::vector<uint32_t> total;
  std::vector<uint16_t> pairOf;
  std::vector<int> at(strikes.size(), -1);
  for (size_t i = 1; i < strikes.size(); ++i) {
    const int p = pairAt(i);
    if (p < 0) continue;
    uint32_t& k = slot[static_cast<size_t>(p)];
    if (k == kNone) {
      k = static_cast<uint32_t>(total.size());
      total.push_back(0);
      pairOf.push_back(static_cast<uint16_t>(p));
    }
    ++total[k];
    at[i] = static_cast<int>(k);
  }
  std::vector<DrillKeyFigures> figures(total.size());
  std::vector<uint32_t> seen(total.size(), 0);
  for (size_t i = 1; i < strikes.size(); ++i) {
    if (at[i] < 0) continue;
    const auto k = static_cast<size_t>(at[i]);
    const bool recent = ++seen[k] + drill::kRecentStrikes > total[k];
    addStrike(figures[k], strikes[i].typed == strikes[i].expected, strikes[i].ms, recent);
  }
  PairFigureTable table;
  table.reserve(figures.size());
  for (size_t k = 0; k < figures.size(); ++k) {
    figures[k].confidence = confidenceOf(figures[k], target);
    table.emplace(pairOf[k], figures[k]);
  }
  return table;
}

std::vector<std::string> wordsToRepeat(const std::vector<stats::KeyStrike>& strikes) {
  struct Typed {
    std::string word;
    bool wrong = false;
    double msPerKey = 0;  // 0 for a word of one key
  };
  std::vector<Typed> typed;
  Typed current;
  uint32_t ms = 0;
  auto finish = [&] {
    if (!current.word.empty()) {
      if (current.word.size() > 1) current.msPerKey = double(ms) / double(current.word.size() - 1);
      typed.push_back(current);
    }
    current = Typed{};
    ms = 0;
  };
  const size_t from =
      strikes.size() > drill::kWordHistory ? strikes.size() - drill::kWordHistory : 0;
  for (size_t i = from; i < strikes.size(); ++i) {
    const auto& s = strikes[i];
    if (s.ms == 0 || s.expected <= 32) {
      finish();
      if (s.expected <= 32) continue;
    }
    // A wrong key rubbed out and struck again: the place comes once.
    if (i > from && !current.word.empty() && strikes[i - 1].typed != strikes[i - 1].expected &&
        static_cast<uint8_t>(current.word.back()) == s.expected) {
      current.word.pop_back();
    } else if (!current.word.empty()) {
      ms += std::min(s.ms, stats::kPauseMs);
    }
    current.word.push_back(static_cast<char>(s.expected));
    if (s.typed != s.expected) current.wrong = true;
  }
  finish();

  std::vector<double> times;
  for (const Typed& t : typed)
    if (!t.wrong && t.msPerKey > 0) times.push_back(t.msPerKey);
  constexpr size_t kEnoughForMedian = 10;
  double slow = 0;
  if (times.size() >= kEnoughForMedian) {
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2),
                     times.end());
    slow = drill::kSlowWord * times[times.size() / 2];
  }
  std::vector<std::string> again;
  std::unordered_set<std::string_view> seen;
  for (auto t = typed.rbegin(); t != typed.rend(); ++t) {
    if (!seen.insert(t->word).second) continue;
    if (t->wrong || (slow > 0 && t->msPerKey > slow)) again.push_back(t->word);
  }
  return again;
}

KeyFigureTable keyFigures(const std::vector<stats::KeyStrike>& strikes, const DrillTarget& target) {
  KeyFigureTable table{};
  auto counts = [](const stats::KeyStrike& s) { return s.expected > 32 && s.typed >= 32; };
  std::array<uint32_t, 256> total{};
  for (const auto& s : strikes)
    if (counts(s)) ++total[s.expected];
  std::array<uint32_t, 256> seen{};
  for (const auto& s : strikes) {
    if (!counts(s)) continue;
    const bool recent = ++seen[s.expected] + drill::kRecentStrikes > total[s.expected];
    addStrike(table[s.expected], s.typed == s.expected, s.ms, recent);
  }
  for (DrillKeyFigures& key : table)
    if (key.strikes > 0) key.confidence = confidenceOf(key, target);
  return table;
}

std::string drillOrder(const DrillWords& words) {
  const std::string layout = frequencyOrder(words.letterWeights(), drill::kFirstKeys);
  std::string order;
  for (char c : layout)
    if (words.carries(static_cast<uint8_t>(c))) order.push_back(c);
  // A text that holds none of the layout's characters teaches nothing: the
  // keys are then drilled on their own.
  return order.empty() ? learningOrder() : order;
}

DrillPlan planDrill(std::string_view order, const KeyFigureTable& figures, std::string_view keptIn,
                    const PairFigureTable* pairs) {
  auto figuresOf = [&figures](char c) -> const DrillKeyFigures& {
    return figures[static_cast<uint8_t>(c)];
  };
  std::vector<bool> in(order.size(), false);
  for (size_t i = 0; i < order.size(); ++i) {
    in[i] = i < drill::kFirstKeys || figuresOf(order[i]).strikes >= drill::kLearnedStrikes ||
            keptIn.find(order[i]) != std::string_view::npos;
  }
  bool allConfident = true;
  for (size_t i = 0; i < order.size(); ++i)
    if (in[i] && figuresOf(order[i]).confidence < 1.0) allConfident = false;
  if (allConfident) {
    const auto next = std::find(in.begin(), in.end(), false);
    if (next != in.end()) *next = true;
  }

  DrillPlan plan;
  for (size_t i = 0; i < order.size(); ++i)
    if (in[i]) plan.included.push_back(order[i]);
  plan.weakest = plan.included;
  std::stable_sort(plan.weakest.begin(), plan.weakest.end(), [&](char a, char b) {
    return figuresOf(a).confidence < figuresOf(b).confidence;
  });
  if (!plan.weakest.empty()) plan.focus = plan.weakest.front();
  const bool everyKeyLearned = plan.included.size() == order.size() &&
                               std::all_of(order.begin(), order.end(),
                                           [&](char c) { return figuresOf(c).confidence >= 1.0; });
  if (pairs != nullptr && everyKeyLearned) {
    const DrillKeyFigures* weakestPair = nullptr;
    for (const auto& [pair, f] : *pairs) {
      const auto a = static_cast<char>(pair >> 8), b = static_cast<char>(pair & 0xFF);
      if (f.timed < drill::kPairStrikes || !isLetterCode(static_cast<uint8_t>(a)) ||
          !isLetterCode(static_cast<uint8_t>(b)) || order.find(a) == std::string_view::npos ||
          order.find(b) == std::string_view::npos)
        continue;
      const std::string candidate{a, b};
      if (weakestPair == nullptr || f.confidence < weakestPair->confidence ||
          (f.confidence == weakestPair->confidence && candidate < plan.focusPair)) {
        weakestPair = &f;
        plan.focusPair = candidate;
      }
    }
    if (weakestPair != nullptr) plan.focus = plan.focusPair[0];
  }
  return plan;
}

DrillStep planNextLine(std::string_view order, const std::vector<stats::KeyStrike>& strikes,
                       const DrillTarget& target, std::string_view keptIn) {
  DrillStep step;
  step.keys = keyFigures(strikes, target);
  step.plan = planDrill(order, step.keys, keptIn);
  // Before every key is in the focus is always a key, and the pairs would
  // cost their time for nothing.
  if (step.plan.included.size() == order.size()) {
    step.pairs = pairFigures(strikes, target);
    step.plan = planDrill(order, step.keys, keptIn, &step.pairs);
  }
  step.plan.again = wordsToRepeat(strikes);
  return step;
}

std::string makeDrillLine(const DrillPlan& plan, const DrillWords& words) {
  if (plan.included.empty()) return {};
  return LineMaker(plan, words).line();
}

std::string unlikePrevious(std::string line, const std::string& previous) {
  if (line != previous) return line;
  std::vector<std::string> words = splitWords(line);
  if (words.size() > 1) {
    std::rotate(words.begin(), words.begin() + 1, words.end());
    std::string turned;
    for (const auto& w : words) turned += (turned.empty() ? "" : " ") + w;
    if (turned != previous) return turned;
    words.pop_back();
    std::string shorter;
    for (const auto& w : words) shorter += (shorter.empty() ? "" : " ") + w;
    return shorter;
  }
  // One word alone: shorter by a character, or doubled when that is all.
  if (line.size() > 1) return line.substr(0, line.size() - 1);
  return line + " " + line;
}

std::string focusText(const DrillPlan& plan, const KeyFigureTable& figures,
                      const DrillTarget& target, const PairFigureTable* pairs) {
  DrillKeyFigures key = figures[static_cast<uint8_t>(plan.focus)];
  std::string text = "Focus: ";
  if (!plan.focusPair.empty() && pairs != nullptr) {
    const auto at = pairs->find(static_cast<uint16_t>(
        static_cast<uint8_t>(plan.focusPair[0]) * 256 + static_cast<uint8_t>(plan.focusPair[1])));
    key = at == pairs->end() ? DrillKeyFigures{} : at->second;
    text += plan.focusPair;
  } else {
    text.push_back(plan.focus);
  }
  text += "   ";
  // Until the key has a time there is nothing to measure it by.
  if (key.timed == 0) return text + std::string(drill::kNewKeyHint);
  text += key.timed == 0 ? std::string("-") : std::to_string(static_cast<unsigned>(key.emaMs));
  text += " ms  ";
  text += key.recent == 0 ? std::string("-")
                          : std::to_string(static_cast<unsigned>((key.recent - key.recentWrong) *
                                                                 100 / key.recent));
  text += " %   target " + std::to_string(target.shownMs()) + " ms  " +
          std::to_string(static_cast<unsigned>(DrillTarget::kAccuracy * 100 + 0.5)) + " %";
  return text;
}
