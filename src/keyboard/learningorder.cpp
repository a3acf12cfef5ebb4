#include "keyboard/learningorder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "keyboard/keytable.h"

namespace {

constexpr int kRows = 4;
constexpr int kPreferredHome = 3;

// Letters of the console's character set: the Latin alphabet and the
// accented and national letters of code page 437.
bool isLetter(int16_t ch) {
  if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) return true;
  return (ch >= 128 && ch <= 154) || (ch >= 160 && ch <= 165) || ch == 225;
}

bool leftHand(int finger) { return finger <= 4; }

// Index 0, middle 1, ring 2, little 3, thumb 4.
int fingerRank(int finger) {
  const int f = finger % 5;
  return f == 0 ? 4 : f - 1;
}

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
  const auto& usual = fingerUsed[kPreferredHome];
  if (letters[kPreferredHome] > 0 && std::count(usual.begin(), usual.end(), true) == 8)
    return kPreferredHome;
  int best = kPreferredHome;
  for (int r : {2, 4, 1})
    if (letters[static_cast<size_t>(r)] > letters[static_cast<size_t>(best)]) best = r;
  return best;
}

std::string learningOrder() {
  std::vector<KeyPlace> keys = keysOfTable();
  if (keys.empty()) return {};
  measureReach(keys);

  const int home = homeRow();
  std::vector<int> rows;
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
  std::stable_sort(keys.begin(), keys.end(), [&](const KeyPlace& a, const KeyPlace& b) {
    const auto rankOf = [&](const KeyPlace& k) {
      return std::array<int, 5>{rowRank(k.row), k.reach, fingerRank(k.finger),
                                leftHand(k.finger) ? 0 : 1, k.column};
    };
    return rankOf(a) < rankOf(b);
  });

  std::string order;
  auto add = [&order](int16_t ch) {
    if (ch <= 32 || ch > 255) return;
    const char c = static_cast<char>(static_cast<uint8_t>(ch));
    if (order.find(c) == std::string::npos) order.push_back(c);
  };
  for (const KeyPlace& key : keys) add(keyTable[static_cast<size_t>(2 * key.key)].character);
  for (bool letters : {true, false})
    for (const KeyPlace& key : keys) {
      const int16_t ch = keyTable[static_cast<size_t>(2 * key.key + 1)].character;
      if (isLetter(ch) == letters) add(ch);
    }
  return order;
}

namespace {

// How easily a key is reached, as a factor on its letter's frequency.
double reachWeight(const KeyPlace& key, int home) {
  double row = 0.1;
  if (key.row == home) row = 1.0;
  else if (key.row == home - 1) row = 0.6;
  else if (key.row == home + 1) row = 0.45;
  else if (key.row == 1) row = 0.15;
  constexpr std::array<double, 5> kFinger = {1.0, 1.0, 0.9, 0.8, 0.5};  // by fingerRank
  const double stretch = key.reach == 0 ? 1.0 : 0.8;
  return row * kFinger[static_cast<size_t>(fingerRank(key.finger))] * stretch;
}

}  // namespace

bool isVowel(uint8_t ch) {
  // Code page 437: the accented a, e, i, o, u and y in both cases, and the
  // ligatures and the Scandinavian o.
  static const std::string_view kVowels =
      "aeiouyAEIOUY\x81\x82\x83\x84\x85\x86\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f\x90"
      "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\xa0\xa1\xa2\xa3";
  return ch != 0 && kVowels.find(static_cast<char>(ch)) != std::string_view::npos;
}

uint8_t unshiftedOf(uint8_t ch) {
  const int count = std::min<int>(entryCount, kMaxEntries) / 2;
  for (int k = 0; k < count; ++k) {
    const int16_t shifted = keyTable[static_cast<size_t>(2 * k + 1)].character;
    const int16_t plain = keyTable[static_cast<size_t>(2 * k)].character;
    if (shifted == ch && plain > 32 && plain <= 255 && plain != ch)
      return static_cast<uint8_t>(plain);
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
    const int16_t ch = keyTable[static_cast<size_t>(2 * key.key)].character;
    if (!isLetter(ch) || ch > 255) continue;
    const auto c = static_cast<uint8_t>(ch);
    const double weight = letterWeight[c];
    if (weight <= 0) continue;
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
    return static_cast<size_t>(std::count_if(letters.begin(), letters.begin() + static_cast<std::ptrdiff_t>(first),
                                             [](const Scored& s) { return isVowel(static_cast<uint8_t>(s.letter)); }));
  };
  while (vowelsIn() < kVowelsFirst) {
    const auto vowel = std::find_if(letters.begin() + static_cast<std::ptrdiff_t>(first), letters.end(),
                                    [](const Scored& s) { return isVowel(static_cast<uint8_t>(s.letter)); });
    if (vowel == letters.end()) break;
    auto consonant = letters.begin() + static_cast<std::ptrdiff_t>(first);
    while (consonant != letters.begin() && isVowel(static_cast<uint8_t>((consonant - 1)->letter))) --consonant;
    if (consonant == letters.begin()) break;
    std::iter_swap(consonant - 1, vowel);
  }
  std::string order;
  for (const Scored& s : letters) order.push_back(s.letter);
  for (char c : learningOrder())
    if (order.find(c) == std::string::npos) order.push_back(c);
  return order;
}
