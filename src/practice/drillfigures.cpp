#include "practice/drillfigures.h"

#include <algorithm>
#include <unordered_set>

#include "base/checked.h"

namespace {

double confidenceOf(const DrillKeyFigures& key, const DrillTarget& target) {
  const double speed = key.timed == 0 ? 0.0 : target.keyMs() / key.emaMs;
  const double accuracy = (1.0 - key.errorRate()) / DrillTarget::kAccuracy;
  const double volume = static_cast<double>(key.strikes) / drill::kLearnedStrikes;
  return std::min({speed, accuracy, volume});
}

bool hasReached(const DrillKeyFigures& key, const DrillTarget& target) {
  return key.lowestMs > 0 && key.lowestMs <= target.keyMs() &&
         key.strikes >= drill::kLearnedStrikes && 1.0 - key.errorRate() >= DrillTarget::kAccuracy;
}

bool isNear(const DrillKeyFigures& key, const DrillTarget& target) {
  return key.timed > 0 && key.strikes >= drill::kLearnedStrikes &&
         1.0 - key.errorRate() >= DrillTarget::kAccuracy &&
         target.keyMs() >= drill::kNearSpeed * key.emaMs;
}

bool isHolding(const DrillKeyFigures& key, const DrillTarget& target) {
  return key.timed > 0 && key.emaMs > target.keyMs() && key.sinceBest >= drill::kPlateauStrikes;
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
    if (key.timed < drill::kSettleStrikes) return;
    key.lowestMs = key.lowestMs == 0 ? key.emaMs : std::min(key.lowestMs, key.emaMs);
    if (key.bestMs == 0 || key.emaMs < key.bestMs * (1.0 - drill::kPlateauGain)) {
      key.bestMs = key.emaMs;
      key.sinceBest = 0;
    } else {
      ++key.sinceBest;
    }
  }
}

}  // namespace

PairFigureTable pairFigures(const std::vector<stats::KeyStrike>& strikes,
                            const DrillTarget& target) {
  // A pair is two printable keys in one line (a line's first strike has no
  // time), the first struck right; or a blank and the key after it, the
  // key at the start of a word. The strikes are in the character set's
  // codes, one byte each, so that a pair is one of 65536.
  auto pairAt = [&](size_t i) -> int {
    const auto& a = strikes[i - 1];
    const auto& b = strikes[i];
    if (b.ms == 0 || a.expected < 32 || b.expected <= 32 || b.typed < 32 || a.typed != a.expected)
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
    figures[k].holding = isHolding(figures[k], target);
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
  for (DrillKeyFigures& key : table) {
    if (key.strikes == 0) continue;
    key.confidence = confidenceOf(key, target);
    key.holding = isHolding(key, target);
    key.reached = hasReached(key, target);
    key.nearTarget = isNear(key, target);
  }
  return table;
}
