/*
 * Cuts lines into words and tallies them in the constructor; the queries afterwards only read
 * those tallies. Characters, starts and pairs are counted before add applies its length limit, so
 * a run too long to be listed still shapes them. A word's place in words_ is also its place in
 * counts_, and index_ maps its text there.
 */
#include "practice/wordbank.h"

#include <algorithm>

#include "base/charset.h"

namespace {

bool isWordCharacter(uint8_t c) { return c > 32; }

// Letters and digits of the tutor's character set: what is left of a word
// once the punctuation around it is taken off.
bool isAlphanumeric(uint8_t c) {
  return (c >= '0' && c <= '9') || charset::isLetter(charset::toCodePoint(c));
}

// Trims only the ends: "(don't)" gives "don't", and punctuation alone gives an empty string.
std::string core(const std::string& word) {
  size_t first = 0, last = word.size();
  while (first < last && !isAlphanumeric(static_cast<uint8_t>(word[first]))) ++first;
  while (last > first && !isAlphanumeric(static_cast<uint8_t>(word[last - 1]))) --last;
  return word.substr(first, last - first);
}

}  // namespace

KeySet keySetOf(std::string_view characters) {
  KeySet keys;
  for (char c : characters) keys.set(static_cast<uint8_t>(c));
  return keys;
}

WordBank::WordBank(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && !isWordCharacter(static_cast<uint8_t>(line[i]))) ++i;
      const size_t start = i;
      while (i < line.size() && isWordCharacter(static_cast<uint8_t>(line[i]))) ++i;
      if (i == start) continue;
      const std::string word = line.substr(start, i - start);
      for (size_t p = 0; p < word.size(); ++p) {
        const auto c = static_cast<uint8_t>(word[p]);
        if (characters_.find(word[p]) == std::string::npos) characters_.push_back(word[p]);
        if (p == 0) ++starts_[c];
        // The unsigned codes keep the index from going negative; 'a' before 'b' lands at 97 * 256
        // + 98 = 24930.
        if (p + 1 < word.size()) ++pairs_[c * 256u + static_cast<uint8_t>(word[p + 1])];
      }
      add(word);
      const std::string bare = core(word);
      // Without the second test a word with nothing to trim would count twice; "sea, sea" leaves
      // "sea," at 1 and "sea" at 2.
      if (!bare.empty() && bare != word) add(bare);
    }
  }
}

void WordBank::add(const std::string& word) {
  if (word.size() > kLongestWord) return;
  // The size before the push is the new word's place.
  const auto [at, added] = index_.try_emplace(word, words_.size());
  if (!added) {
    ++counts_[at->second];
    return;
  }
  words_.push_back(word);
  counts_.push_back(1);
}

uint32_t WordBank::occurrences(std::string_view word) const {
  const auto at = index_.find(std::string(word));
  return at == index_.end() ? 0 : counts_[at->second];
}

std::vector<std::string> WordBank::wordsWithin(const KeySet& keys) const {
  std::vector<std::string> fitting;
  for (const std::string& word : words_) {
    // An empty key set yields nothing, since no stored word is empty.
    if (std::all_of(word.begin(), word.end(),
                    [&keys](char c) { return keys.test(static_cast<uint8_t>(c)); }))
      fitting.push_back(word);
  }
  return fitting;
}
