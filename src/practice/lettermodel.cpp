/*
 * Learns weighted counts of which letter follows the last zero to three characters of a word, then
 * uses them to make up words and to score given ones. One table holds the contexts of every
 * length, and a word's start and end are both written as the character 0. Learning must come
 * first: until then no word can be made, and the scores rest on fallback values alone. Making a
 * word and smoothing a probability both fall back from long contexts to short ones, while the
 * ranking score looks at the longest context only.
 */
#include "practice/lettermodel.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"

namespace {

constexpr uint8_t kEnd = 0;
// Must match the modulus in makeWord, so that the fraction drawn stays below 1 and the draw below
// the total.
constexpr double kRandomRange = 32768.0;
// Tries at a word before the model is said to have none.
constexpr int kWordTries = 12;
// How much more likely the focus letter is while the word lacks it.
constexpr double kFocusBoost = 6.0;

bool thirdInARow(const std::string& word, uint8_t c) {
  const size_t n = word.size();
  return n >= 2 && static_cast<uint8_t>(word[n - 1]) == c && static_cast<uint8_t>(word[n - 2]) == c;
}

}  // namespace

// Packs the last `order` characters into the low three bytes and the order into the top one, so
// contexts of different lengths never collide: "ab" at order 2 gives 0x02006162. The history must
// hold at least `order` characters, and an order above 3 would run into the top byte.
uint32_t LetterModel::key(std::string_view history, size_t order) {
  uint32_t k = 0;
  for (size_t i = history.size() - order; i < history.size(); ++i)
    k = (k << 8) | static_cast<uint8_t>(history[i]);
  return (static_cast<uint32_t>(order) << 24) | k;
}

const LetterModel::Next* LetterModel::find(std::string_view history, size_t order) const {
  const auto at = contexts_.find(key(history, order));
  return at == contexts_.end() ? nullptr : &at->second;
}

bool LetterModel::leadsOn(uint8_t c) const {
  const Next* next = find(std::string(1, static_cast<char>(c)), 1);
  return next != nullptr && std::any_of(next->counts.begin(), next->counts.end(),
                                        [](const auto& n) { return n.first != kEnd; });
}

void LetterModel::add(std::string_view word, double weight) {
  if (word.empty() || weight <= 0) return;
  // The padding gives the first letter a full context too, so the starts of words are learned as
  // contexts of their own.
  std::string history(kContext, static_cast<char>(kEnd));
  for (size_t i = 0; i <= word.size(); ++i) {
    const uint8_t c = i < word.size() ? static_cast<uint8_t>(word[i]) : kEnd;
    for (size_t order = 0; order <= kContext; ++order) {
      Next& next = contexts_[key(history, order)];
      next.total += weight;
      bool counted = false;
      for (auto& [letter, n] : next.counts)
        if (letter == c) {
          n += weight;
          counted = true;
          break;
        }
      if (!counted) next.counts.emplace_back(c, weight);
    }
    // The end is counted in the contexts but not here, so letterWeight covers letters alone.
    if (c != kEnd) letters_[c] += weight;
    history.push_back(static_cast<char>(c));
  }
}

std::string LetterModel::makeWord(const KeySet& keys, uint8_t focus, uint8_t first) const {
  if (empty()) return {};
  if (first != 0 && !keys.test(first)) return {};
  std::vector<std::pair<uint8_t, double>> candidates;
  for (int attempt = 0; attempt < kWordTries; ++attempt) {
    std::string word;
    std::string history(kContext, static_cast<char>(kEnd));
    if (first != 0) {
      word.push_back(static_cast<char>(first));
      history.push_back(static_cast<char>(first));
    }
    while (word.size() < kLongest) {
      const bool wantFocus = focus != 0 && word.find(static_cast<char>(focus)) == std::string::npos;
      double total = 0;
      // The longest context that leads on to a letter in, down to the
      // letter before: a shorter one would give pairs no word has.
      for (size_t order = kContext; order >= 1 && total == 0; --order) {
        const Next* next = find(history, order);
        if (next == nullptr) continue;
        candidates.clear();
        for (const auto& [letter, n] : next->counts) {
          double w = n;
          if (letter == kEnd) {
            // A word may not end while it is too short or lacks the focus.
            if (word.size() < kShortest || wantFocus) continue;
          } else {
            if (!keys.test(letter) || thirdInARow(word, letter)) continue;
            // With weight 2 of 10 the focus letter rises to 12 of 20, from a fifth to three
            // fifths.
            if (wantFocus && letter == focus) w *= kFocusBoost;
          }
          candidates.emplace_back(letter, w);
          total += w;
        }
      }
      if (total == 0) break;
      double at = static_cast<double>(randomNumber() % 32768) / kRandomRange * total;
      // Stands if rounding carries the draw past the last weight.
      uint8_t chosen = candidates.back().first;
      for (const auto& [letter, w] : candidates) {
        if (at < w) {
          chosen = letter;
          break;
        }
        at -= w;
      }
      if (chosen == kEnd) break;
      word.push_back(static_cast<char>(chosen));
      history.push_back(static_cast<char>(chosen));
    }
    // A walk that ran into a dead end or reached kLongest is still kept if it passes here;
    // otherwise the next try starts afresh.
    if (word.size() >= kShortest &&
        (focus == 0 || word.find(static_cast<char>(focus)) != std::string::npos))
      return word;
  }
  return {};
}

// Each order mixes its own counts with the estimate of the order below, which weighs as much as
// the number of different successors seen. With a lower estimate of 0.25, a total of 8 and 2
// successors, a letter counted 6 times gets 6.5 / 10 = 0.65 and an unseen one 0.5 / 10 = 0.05. The
// result stays above zero, so its logarithm is finite.
double LetterModel::smoothed(std::string_view history, size_t order, uint8_t c,
                             double alphabet) const {
  const double lower = order == 0 ? 1.0 / alphabet : smoothed(history, order - 1, c, alphabet);
  const Next* next = find(history, order);
  if (next == nullptr || next->total == 0) return lower;
  double count = 0;
  for (const auto& [letter, n] : next->counts)
    if (letter == c) count = n;
  const auto kinds = static_cast<double>(next->counts.size());
  return (count + kinds * lower) / (next->total + kinds);
}

double LetterModel::bitsPerCharacter(const std::vector<std::string>& words,
                                     const KeySet& keys) const {
  const double alphabet = static_cast<double>(keys.count()) + 1;
  double bits = 0;
  size_t characters = 0;
  for (const std::string& word : words) {
    std::string history(kContext, static_cast<char>(kEnd));
    for (size_t i = 0; i <= word.size(); ++i) {
      const uint8_t c = i < word.size() ? static_cast<uint8_t>(word[i]) : kEnd;
      bits -= std::log2(smoothed(history, kContext, c, alphabet));
      ++characters;
      history.push_back(static_cast<char>(c));
    }
  }
  return characters == 0 ? 0.0 : bits / static_cast<double>(characters);
}

double LetterModel::surprise(std::string_view word) const {
  // A letter the model never saw there costs as much as one in a thousand.
  constexpr double kUnseenBits = 10;
  std::string history(kContext, static_cast<char>(kEnd));
  double bits = 0;
  for (size_t i = 0; i <= word.size(); ++i) {
    const uint8_t c = i < word.size() ? static_cast<uint8_t>(word[i]) : kEnd;
    double p = 0;
    if (const Next* next = find(history, kContext); next != nullptr && next->total > 0)
      for (const auto& [letter, n] : next->counts)
        if (letter == c) p = n / next->total;
    bits += p > 0 ? -std::log2(p) : kUnseenBits;
    history.push_back(static_cast<char>(c));
  }
  // The end counts as a character, hence the 1; DrillWords multiplies by the same number to get
  // back the bits of the whole word.
  return bits / static_cast<double>(word.size() + 1);
}
