#include "practice/drillplan.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "console/console.h"

namespace {

constexpr uint32_t kRandomRange = 32768;
// What the focus key and the next two weakest keys add to a word's weight,
// for each time they occur in it; every word weighs 1 besides.
constexpr std::array<uint32_t, 3> kWeakWeight = {8, 4, 2};
// One pick in this many is free of the focus key.
constexpr int kFocusShare = 3;
// Made-up words: at least two characters where the pairs allow, at most ten,
// and the chance to end grows with each character.
constexpr size_t kShortestMadeUp = 2;
constexpr size_t kLongestMadeUp = 10;
constexpr double kEndChance = 0.12;
constexpr double kEndGrowth = 1.3;
// Tries at a word that does not fit or repeats the one before it.
constexpr int kWordTries = 60;
constexpr int kMisfits = 4;

// An index drawn from the weights, each taking its share of the generator's
// range; the weights must not all be 0.
size_t pickWeighted(const std::vector<uint32_t>& weights) {
  const uint64_t total = std::accumulate(weights.begin(), weights.end(), uint64_t{0});
  const auto r = static_cast<uint64_t>(randomNumber()) % kRandomRange;
  uint64_t at = r * total / kRandomRange;
  for (size_t i = 0; i < weights.size(); ++i) {
    if (at < weights[i]) return i;
    at -= weights[i];
  }
  return weights.size() - 1;
}

// A chance from 0 to 1 tried against the next random number.
bool chance(double p) {
  return static_cast<double>(randomNumber() % kRandomRange) < p * kRandomRange;
}

uint32_t weakWeight(const DrillPlan& plan, char c) {
  const size_t rank = plan.weakest.find(c);
  return rank < kWeakWeight.size() ? kWeakWeight[rank] : 0;
}

uint32_t wordWeight(const DrillPlan& plan, const std::string& word) {
  uint32_t weight = 1;
  for (char c : word) weight += weakWeight(plan, c);
  return weight;
}

class LineMaker {
 public:
  LineMaker(const DrillPlan& plan, const WordBank& bank)
      : plan_(plan), bank_(bank), keys_(keySetOf(plan.included)), words_(bank.wordsWithin(keys_)) {
    for (size_t i = 0; i < words_.size(); ++i) {
      weights_.push_back(wordWeight(plan, words_[i]));
      focusWeights_.push_back(words_[i].find(plan.focus) == std::string::npos ? 0 : weights_[i]);
      if (focusWeights_.back() > 0) hasFocusWords_ = true;
    }
    for (char c : plan.included) {
      const auto u = static_cast<uint8_t>(c);
      if (bank.startCount(u) > 0) hasPairs_ = true;
    }
  }

  std::string line() {
    std::string text, before;
    int misfits = 0;
    for (int tries = 0; tries < kWordTries && misfits < kMisfits; ++tries) {
      std::string word = nextWord();
      if (word.empty()) continue;
      if (word == before && variety()) continue;
      // A word after the first needs a blank before it.
      if (!text.empty() && text.size() + 1 >= drill::kLineLimit) break;
      const size_t room = text.empty() ? drill::kLineLimit : drill::kLineLimit - text.size() - 1;
      if (word.size() > room && !text.empty()) {
        ++misfits;
        continue;
      }
      if (word.size() > room) word.resize(room);
      if (!text.empty()) text.push_back(' ');
      text += word;
      before = word;
    }
    if (text.empty()) text = std::string(3, plan_.focus);
    return text;
  }

 private:
  // Whether some other word could come instead of a repeat.
  bool variety() const { return words_.size() > 1 || plan_.included.size() > 1; }

  std::string nextWord() {
    if (words_.size() >= drill::kEnoughWords) {
      // No word of the text with the focus key fits the keys in yet (a q
      // whose u is still to come): made-up words carry it instead, or the
      // person would never practise it and no key would come in again.
      if (!hasFocusWords_ && randomNumber() % kFocusShare != 0) return focusWord();
      return realWord();
    }
    // Real words keep the share they have of kEnoughWords; made-up words
    // fill the rest.
    if (!words_.empty() &&
        static_cast<size_t>(randomNumber()) % drill::kEnoughWords < words_.size())
      return realWord();
    return hasPairs_ ? madeUpWord() : keyGroup();
  }

  // Two picks in three come from the words that hold the focus key, where
  // there are any, so the line is full of it; the rest from all the words.
  std::string realWord() {
    const bool focused = hasFocusWords_ && randomNumber() % kFocusShare != 0;
    return words_[pickWeighted(focused ? focusWeights_ : weights_)];
  }

  // A made-up word that holds the focus key: from the text's pairs where
  // they lead to or from it, else a group of keys with it.
  std::string focusWord() {
    const auto focus = static_cast<uint8_t>(plan_.focus);
    if (followers(focus) == 0 && leaders(focus) == 0) {
      std::string group = keyGroup();
      group[static_cast<size_t>(randomNumber()) % group.size()] = plan_.focus;
      return group;
    }
    std::string word = madeUpWord(true);
    if (word.size() < kShortestMadeUp && leaders(focus) > 0) {
      std::vector<uint32_t> w;
      for (char c : plan_.included) w.push_back(bank_.pairCount(static_cast<uint8_t>(c), focus));
      word.insert(word.begin(), plan_.included[pickWeighted(w)]);
    }
    return word;
  }

  // A word walking the text's own letter pairs among the keys in, started
  // on the focus key half the time (always when asked).
  std::string madeUpWord(bool onFocus = false) {
    std::string word;
    const auto focus = static_cast<uint8_t>(plan_.focus);
    if ((onFocus || chance(0.5)) &&
        (bank_.startCount(focus) > 0 || followers(focus) > 0 || onFocus)) {
      word.push_back(plan_.focus);
    } else {
      std::vector<uint32_t> w;
      for (char c : plan_.included) w.push_back(bank_.startCount(static_cast<uint8_t>(c)));
      word.push_back(plan_.included[pickWeighted(w)]);
    }
    while (word.size() < kLongestMadeUp) {
      if (word.size() >= kShortestMadeUp &&
          chance(kEndChance *
                 std::pow(kEndGrowth, static_cast<double>(word.size() - kShortestMadeUp))))
        break;
      const auto last = static_cast<uint8_t>(word.back());
      if (followers(last) == 0) break;
      std::vector<uint32_t> w;
      for (char c : plan_.included) w.push_back(bank_.pairCount(last, static_cast<uint8_t>(c)));
      word.push_back(plan_.included[pickWeighted(w)]);
    }
    return word;
  }

  uint64_t leaders(uint8_t c) const {
    uint64_t n = 0;
    for (char k : plan_.included) n += bank_.pairCount(static_cast<uint8_t>(k), c);
    return n;
  }

  uint64_t followers(uint8_t c) const {
    uint64_t n = 0;
    for (char k : plan_.included) n += bank_.pairCount(c, static_cast<uint8_t>(k));
    return n;
  }

  // With no text to learn from: two to five of the keys in, the weak ones
  // most often.
  std::string keyGroup() {
    std::vector<uint32_t> w;
    for (char c : plan_.included) w.push_back(1 + weakWeight(plan_, c));
    const size_t length = 2 + static_cast<size_t>(randomNumber()) % 4;
    std::string group;
    for (size_t i = 0; i < length; ++i) group.push_back(plan_.included[pickWeighted(w)]);
    return group;
  }

  const DrillPlan& plan_;
  const WordBank& bank_;
  KeySet keys_;
  std::vector<std::string> words_;
  std::vector<uint32_t> weights_;
  std::vector<uint32_t> focusWeights_;  // the weights of the words with the focus key, 0 elsewhere
  bool hasFocusWords_ = false;
  bool hasPairs_ = false;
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

KeyFigureTable keyFigures(const std::vector<stats::KeyStrike>& strikes, const DrillTarget& target) {
  KeyFigureTable table{};
  auto counts = [](const stats::KeyStrike& s) { return s.expected > 32 && s.typed >= 32; };
  std::array<uint32_t, 256> total{};
  for (const auto& s : strikes)
    if (counts(s)) ++total[s.expected];
  std::array<uint32_t, 256> seen{};
  for (const auto& s : strikes) {
    if (!counts(s)) continue;
    DrillKeyFigures& key = table[s.expected];
    ++key.strikes;
    const bool right = s.typed == s.expected;
    if (++seen[s.expected] + drill::kRecentStrikes > total[s.expected]) {
      ++key.recent;
      if (!right) ++key.recentWrong;
    }
    // The first key of a line has no time of its own, and a pause says
    // nothing about how fast the key is typed.
    if (right && s.ms > 0 && s.ms <= stats::kPauseMs) {
      key.emaMs = key.timed == 0 ? s.ms : key.emaMs + drill::kAlpha * (s.ms - key.emaMs);
      ++key.timed;
    }
  }
  for (DrillKeyFigures& key : table) {
    if (key.strikes == 0) continue;
    const double speed = key.timed == 0 ? 0.0 : target.keyMs() / key.emaMs;
    const double accuracy = (1.0 - key.errorRate()) / DrillTarget::kAccuracy;
    const double volume = static_cast<double>(key.strikes) / drill::kLearnedStrikes;
    key.confidence = std::min({speed, accuracy, volume});
  }
  return table;
}

DrillPlan planDrill(std::string_view order, const KeyFigureTable& figures,
                    std::string_view keptIn) {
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
  return plan;
}

std::string makeDrillLine(const DrillPlan& plan, const WordBank& bank) {
  if (plan.included.empty()) return {};
  return LineMaker(plan, bank).line();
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
                      const DrillTarget& target) {
  const DrillKeyFigures& key = figures[static_cast<uint8_t>(plan.focus)];
  std::string text = "Focus: ";
  text.push_back(plan.focus);
  text += "   ";
  text += key.timed == 0 ? std::string("-") : std::to_string(static_cast<unsigned>(key.emaMs));
  text += " ms  ";
  text += key.recent == 0 ? std::string("-")
                          : std::to_string(static_cast<unsigned>((key.recent - key.recentWrong) *
                                                                 100 / key.recent));
  text += " %   target " + std::to_string(target.shownMs()) + " ms  " +
          std::to_string(static_cast<unsigned>(DrillTarget::kAccuracy * 100 + 0.5)) + " %";
  return text;
}
