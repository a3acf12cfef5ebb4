#pragma once
// The words of a sample text and the pairs of characters in them: what the
// drill and the course maker build their lines from, so that the person
// types the words and the letter patterns of their own text.

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A set of characters (console codes) that a line may use.
using KeySet = std::bitset<256>;
KeySet keySetOf(std::string_view characters);

class WordBank {
 public:
  // Words longer than this are left out: they would crowd a line.
  static constexpr size_t kLongestWord = 24;

  WordBank() = default;
  // Lines in the console's character set. A word is a run of characters
  // above 32; it is kept whole (with its punctuation) and also without the
  // punctuation around it, so "sea," gives "sea," and "sea".
  explicit WordBank(const std::vector<std::string>& lines);

  // Every distinct word, in the order of its first appearance.
  const std::vector<std::string>& words() const { return words_; }
  // How often the word occurs (0 for a word not in the text).
  uint32_t occurrences(std::string_view word) const;
  // The words made only of the given characters, in order of first appearance.
  std::vector<std::string> wordsWithin(const KeySet& keys) const;
  // Every character that occurs in a word, in order of first appearance.
  const std::string& characters() const { return characters_; }

  // How often b follows a within a word of the text, and how often a word
  // begins with a.
  uint32_t pairCount(uint8_t a, uint8_t b) const { return pairs_[a * 256u + b]; }
  uint32_t startCount(uint8_t a) const { return starts_[a]; }

 private:
  void add(const std::string& word);

  std::vector<std::string> words_;
  std::vector<uint32_t> counts_;                   // beside words_
  std::unordered_map<std::string, size_t> index_;  // into words_
  std::string characters_;
  std::vector<uint32_t> pairs_ = std::vector<uint32_t>(256u * 256u, 0);
  std::array<uint32_t, 256> starts_{};
};
