/*
 * Ranks the characters of the loaded keyboard for practice, either by the place of their keys
 * alone or by letter weights combined with place. Both ways copy the key table into KeyPlace
 * records, measure how far each finger stretches, and judge rows by where they lie from the home
 * row, which homeRow picks from the letters and fingers found in each row. The place order is
 * built as code points and then turned into one-byte codes; the weighted order puts its scored
 * letters first and ends with whatever the place order still has. Nothing is kept between calls,
 * so the key table must be loaded first, and an empty one gives empty orders.
 */
#include "keyboard/learningorder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/charset.h"
#include "keyboard/keytable.h"

namespace {

constexpr int kRows = 4;
constexpr int kPreferredHome = 3;

bool isLetter(int32_t ch) { return ch > 0 && charset::isLetter(static_cast<char32_t>(ch)); }

// Fingers 0 to 4 are the left hand and 5 to 9 the right, with 0 and 5 the thumbs.
bool leftHand(int finger) { return finger <= 4; }

// Index 0, middle 1, ring 2, little 3, thumb 4.
int fingerRank(int finger) {
  // Both hands rank alike: fingers 3 and 8 both leave 3 and so rank 2.
  const int f = finger % 5;
  return f == 0 ? 4 : f - 1;
}

// key counts whole keys, so its legends are keyTable entries 2 * key and 2 * key + 1, while
// keyFinger and keyLevels take it as it is. reach stays 0 until measureReach has run.
struct KeyPlace {
  int key = 0;
  int row = 0;
  int column = 0;
  int finger = 0;
  int reach = 0;
};

std::vector<KeyPlace> keysOfTable() {
  std::vector<KeyPlace> keys;
  const int count = std::min<int>(entryCount, kMaxEntries) / 2;
  for (int k = 0; k < count; ++k) {
    const keyDef& first = keyTable[static_cast<size_t>(2 * k)];
    // Rows index fixed arrays in homeRow, so a row outside 1..4 must not get through.
    if (first.row < 1 || first.row > kRows) continue;
    keys.push_back({k, first.row, first.column, keyFinger[static_cast<size_t>(k)], 0});
  }
  return keys;
}

// How far each key lies from its finger's own key in its row, counted in
// the finger's keys of that row.
void measureReach(std::vector<KeyPlace>& keys) {
  for (KeyPlace& key : keys) {
    // An index finger's own key is its outermost one (it stretches towards
    // the middle of the keyboard); the other fingers' own key is their
    // innermost (they stretch outwards).
    const bool index = key.finger == 1 || key.finger == 6;
    // True for the left index and for the right hand's other fingers, whose own key has the lowest
    // column. With the left index on columns 4 and 5, column 4 gets reach 0 and column 5 reach 1;
    // the right index on 6 and 7 gives 7 the 0.
    const bool ascending = leftHand(key.finger) == index;
    int reach = 0;
    for (const KeyPlace& other : keys) {
      if (other.row != key.row || other.finger != key.finger) continue;
      if (ascending ? other.column < key.column : other.column > key.column) ++reach;
    }
    key.reach = reach;
  }
}

}  // namespace

int homeRow() {
  const std::vector<KeyPlace> keys = keysOfTable();
  if (keys.empty()) return 0;
  std::array<int, kRows + 1> letters{};
  std::array<std::array<bool, 10>, kRows + 1> fingerUsed{};
  for (const KeyPlace& key : keys) {
    if (key.finger % 5 == 0) continue;
    fingerUsed[static_cast<size_t>(key.row)][static_cast<size_t>(key.finger)] = true;
    if (isLetter(keyTable[static_cast<size_t>(2 * key.key)].character))
      ++letters[static_cast<size_t>(key.row)];
  }
  // Thumbs were passed over above, so 8 means that every other finger has a key in the row.
  const auto& usual = fingerUsed[kPreferredHome];
  if (letters[kPreferredHome] > 0 && std::count(usual.begin(), usual.end(), true) == 8)
    return kPreferredHome;
  int best = kPreferredHome;
  // Only a strictly higher count replaces the best, so a tie stays with row 3, then goes to 2, 4
  // and 1 in that order.
  for (int r : {2, 4, 1})
    if (letters[static_cast<size_t>(r)] > letters[static_cast<size_t>(best)]) best = r;
  return best;
}

std::u32string learningOrderOfCodePoints() {
  std::vector<KeyPlace> keys = keysOfTable();
  if (keys.empty()) return {};
  measureReach(keys);

  const int home = homeRow();
  std::vector<int> rows;
  // Home row 3 gives 3, 2, 4, 1. Home row 4 gives 4, 3, 1 here, and the loop below adds the 2
  // still lacking.
  for (int r : {home, home - 1, home + 1, 1})
    if (r >= 1 && r <= kRows && std::find(rows.begin(), rows.end(), r) == rows.end())
      rows.push_back(r);
  for (int distance = 1; distance < kRows; ++distance)
    for (int r : {home - distance, home + distance})
      if (r >= 1 && r <= kRows && std::find(rows.begin(), rows.end(), r) == rows.end())
        rows.push_back(r);

  auto rowRank = [&rows](int row) {
    return static_cast<int>(std::find(rows.begin(), rows.end(), row) - rows.begin());
  };
  // The arrays compare element by element, so within a row every finger's own key comes before any
  // stretched one, and only then do finger, hand and column decide.
  std::stable_sort(keys.begin(), keys.end(), [&](const KeyPlace& a, const KeyPlace& b) {
    const auto rankOf = [&](const KeyPlace& k) {
      return std::array<int, 5>{rowRank(k.row), k.reach, fingerRank(k.finger),
                                leftHand(k.finger) ? 0 : 1, k.column};
    };
    return rankOf(a) < rankOf(b);
  });

  std::u32string order;
  auto add = [&order](int32_t ch) {
    if (ch <= 32) return;
    const auto c = static_cast<char32_t>(ch);
    if (order.find(c) == std::u32string::npos) order.push_back(c);
  };
  for (const KeyPlace& key : keys) add(keyTable[static_cast<size_t>(2 * key.key)].character);
  // Shifted letters come before other shifted characters; a character already added keeps its
  // earlier place.
  for (bool letters : {true, false})
    for (const KeyPlace& key : keys) {
      const int32_t ch = keyTable[static_cast<size_t>(2 * key.key + 1)].character;
      if (isLetter(ch) == letters) add(ch);
    }
  // Levels 3 and 4 last, in the same key order.
  for (size_t level = 0; level < kLevelsBeyond; ++level)
    for (const KeyPlace& key : keys) add(keyLevels[static_cast<size_t>(key.key)][level]);
  return order;
}

std::string learningOrder() {
  // The console's character set: a character it lacks cannot be shown, so
  // it is not practised.
  std::string order;
  for (const char32_t ch : learningOrderOfCodePoints()) {
    const std::optional<uint8_t> code = charset::fromCodePoint(ch);
    if (!code || *code <= 32) continue;
    const char c = static_cast<char>(*code);
    if (order.find(c) == std::string::npos) order.push_back(c);
  }
  return order;
}

namespace {

// How easily a key is reached, as a factor on its letter's frequency.
double reachWeight(const KeyPlace& key, int home) {
  // The first match counts: with home row 2, row 1 gets 0.6 as its neighbour and not 0.15. For
  // home row 3, a stretched key of finger 8 in row 2 weighs 0.6 * 0.9 * 0.8 = 0.432.
  double row = 0.1;
  if (key.row == home)
    row = 1.0;
  else if (key.row == home - 1)
    row = 0.6;
  else if (key.row == home + 1)
    row = 0.45;
  else if (key.row == 1)
    row = 0.15;
  constexpr std::array<double, 5> kFinger = {1.0, 1.0, 0.9, 0.8, 0.5};  // by fingerRank
  const double stretch = key.reach == 0 ? 1.0 : 0.8;
  return row * kFinger[static_cast<size_t>(fingerRank(key.finger))] * stretch;
}

}  // namespace

bool isVowel(uint8_t ch) {
  // The vowels of the Latin alphabet with their accents, the ligatures and
  // the Scandinavian o, and the Greek and Cyrillic vowels, in either case.
  static constexpr std::u32string_view kVowels =
      U"aeiouyàáâãäåæèéêëìíîïòóôõöøùúûüýÿąęœ"
      U"αεηιουωάέήίόύώϊϋ"
      U"аеёиоуыэюяєіїў";
  const char32_t c = charset::lowerCase(charset::toCodePoint(ch));
  return ch != 0 && kVowels.find(c) != std::u32string_view::npos;
}

// Finds the plain character of the first key that gives ch with Shift, as 1 for an exclamation
// mark above it. A key with the same character on both levels, or whose plain one has no code, is
// passed over; 0 means none was found.
uint8_t unshiftedOf(uint8_t ch) {
  const auto wanted = static_cast<int32_t>(charset::toCodePoint(ch));
  const int count = std::min<int>(entryCount, kMaxEntries) / 2;
  for (int k = 0; k < count; ++k) {
    const int32_t shifted = keyTable[static_cast<size_t>(2 * k + 1)].character;
    const int32_t plain = keyTable[static_cast<size_t>(2 * k)].character;
    if (shifted == wanted && plain > 32 && plain != wanted)
      if (const std::optional<uint8_t> code = charset::fromCodePoint(static_cast<char32_t>(plain)))
        return *code;
  }
  return 0;
}

std::string frequencyOrder(const std::array<double, 256>& letterWeight, size_t firstKeys) {
  std::vector<KeyPlace> keys = keysOfTable();
  if (keys.empty()) return {};
  measureReach(keys);
  const int home = homeRow();
  struct Scored {
    char letter;
    double score;
  };
  std::vector<Scored> letters;
  for (const KeyPlace& key : keys) {
    const int32_t ch = keyTable[static_cast<size_t>(2 * key.key)].character;
    if (!isLetter(ch)) continue;
    const std::optional<uint8_t> code = charset::fromCodePoint(static_cast<char32_t>(ch));
    if (!code) continue;
    const uint8_t c = *code;
    const double weight = letterWeight[c];
    if (weight <= 0) continue;
    // A letter on two keys is scored for the first in table order, even if the second is easier to
    // reach.
    if (std::any_of(letters.begin(), letters.end(),
                    [c](const Scored& s) { return static_cast<uint8_t>(s.letter) == c; }))
      continue;
    letters.push_back({static_cast<char>(c), weight * reachWeight(key, home)});
  }
  std::stable_sort(letters.begin(), letters.end(),
                   [](const Scored& a, const Scored& b) { return a.score > b.score; });
  // Two vowels among the first keys: the best vowels outside them take the
  // places of the last consonants inside.
  constexpr size_t kVowelsFirst = 2;
  const size_t first = std::min(firstKeys, letters.size());
  auto vowelsIn = [&] {
    return static_cast<size_t>(
        std::count_if(letters.begin(), letters.begin() + static_cast<std::ptrdiff_t>(first),
                      [](const Scored& s) { return isVowel(static_cast<uint8_t>(s.letter)); }));
  };
  // Each swap brings one more vowel inside, so the loop ends at two or when no vowel outside or
  // consonant inside is left. With three first keys, t n r e a becomes t n e r a and then t a e r
  // n.
  while (vowelsIn() < kVowelsFirst) {
    const auto vowel =
        std::find_if(letters.begin() + static_cast<std::ptrdiff_t>(first), letters.end(),
                     [](const Scored& s) { return isVowel(static_cast<uint8_t>(s.letter)); });
    if (vowel == letters.end()) break;
    auto consonant = letters.begin() + static_cast<std::ptrdiff_t>(first);
    while (consonant != letters.begin() && isVowel(static_cast<uint8_t>((consonant - 1)->letter)))
      --consonant;
    if (consonant == letters.begin()) break;
    std::iter_swap(consonant - 1, vowel);
  }
  std::string order;
  for (const Scored& s : letters) order.push_back(s.letter);
  // Letters without weight, shifted characters and the other levels follow here, so no character
  // of the place order is lost.
  for (char c : learningOrder())
    if (order.find(c) == std::string::npos) order.push_back(c);
  return order;
}
