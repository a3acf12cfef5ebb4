#pragma once
// A letter model of a language: how often each letter follows the three
// letters before it within a word (and how often a word ends there),
// learned from real words weighted by how often they occur. The drill makes
// its made-up words from it, so that they read like the language; the
// bench measures how natural a text is under it.
//
// Letters are the console's character codes, one byte each; the contexts
// are strings of them, so a wider character type changes only the packing.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "practice/wordbank.h"

class LetterModel {
 public:
  // Letters of context the model looks back on.
  static constexpr size_t kContext = 3;
  // Made-up words are this long.
  static constexpr size_t kShortest = 3;
  static constexpr size_t kLongest = 10;

  // Counts a word (its letters, and its end) `weight` times.
  void add(std::string_view word, double weight);
  bool empty() const { return contexts_.empty(); }

  // The weighted count of a letter over every word added.
  double letterWeight(uint8_t c) const { return letters_[c]; }

  // A made-up word of kShortest..kLongest letters, every one in `keys`,
  // walking the model's own transitions (backing off to shorter contexts,
  // never to letters no word has after the letter before), with no letter
  // three times in a row. With focus != 0 the word holds it; with
  // first != 0 it begins with it. Empty when the model cannot make such a
  // word. Draws on the console's random numbers.
  std::string makeWord(const KeySet& keys, uint8_t focus = 0, uint8_t first = 0) const;

  // Whether some word added has a letter after c: a made-up word can then
  // begin with it.
  bool leadsOn(uint8_t c) const;

  // The mean bits per character of the words (each word's end counted as
  // a character) under the model, smoothed over the alphabet of `keys` and
  // the end: interpolated Witten-Bell down to a uniform choice.
  double bitsPerCharacter(const std::vector<std::string>& words, const KeySet& keys) const;

  // The mean bits per character of one word, unsmoothed below the first
  // letter: lower for words typical of the language (for ranking a word
  // list that has no frequencies).
  double surprise(std::string_view word) const;

 private:
  struct Next {
    std::vector<std::pair<uint8_t, double>> counts;  // letter (0 = end of word), weight
    double total = 0;
  };
  static uint32_t key(std::string_view history, size_t order);
  const Next* find(std::string_view history, size_t order) const;
  double smoothed(std::string_view history, size_t order, uint8_t c, double alphabet) const;

  std::unordered_map<uint32_t, Next> contexts_;
  std::array<double, 256> letters_{};
};
