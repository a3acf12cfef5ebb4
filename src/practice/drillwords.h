#pragma once
// The words the drill makes its lines from: the sample text's words, with
// how often each occurs; the language's word list, where the system has
// one; and the letter model learned from both, which makes up words where
// too few real ones fit the keys a person has.

#include <array>
#include <istream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "practice/lettermodel.h"
#include "practice/wordbank.h"

// One word a line can use, with the weight it is drawn by.
struct FittingWord {
  const std::string* word;
  double weight;
};

class DrillWords {
 public:
  // A word of the text counts this many times a word of the list in the
  // letter model: the text's words come with their frequencies, the list's
  // do not.
  static constexpr double kSampleWeight = 20;
  // The list's words kept, spread evenly over the list (the longest lists
  // hold a third of a million): enough for every letter's patterns and for
  // real words at every stage, few enough to scan for each line.
  static constexpr size_t kListLimit = 40000;
  // A character that fewer than this share of the words kept hold (400 of
  // 40,000) keeps as many of its shortest words (spreadEvenly).
  static constexpr size_t kRareShare = 100;
  // Fewer fitting words than this, and words of the list join the text's.
  static constexpr size_t kEnoughWords = 15;
  // A word of the text is drawn by its count to this power: at 1 the
  // text's own mix (and its common pairs of keys practised most), nearer 0
  // every word alike.
  static constexpr double kFrequencyPower = 1.0;
  // The list's words a line chooses among at most, the most typical first.
  static constexpr size_t kListWordsPerLine = 400;

  DrillWords() = default;
  // The sample's lines in the console's character set, and the list's words
  // (see readWordList).
  DrillWords(const std::vector<std::string>& sampleLines, std::vector<std::string> listWords);

  const WordBank& sample() const { return sample_; }
  const LetterModel& model() const { return model_; }
  const std::vector<std::string>& listWords() const { return list_; }

  // The real words made only of the keys (and holding `focus` where it is
  // not 0, `holding` where it is not empty, and beginning with `first`
  // where it is not 0): the text's, drawn by how often they occur to
  // kFrequencyPower; and, when fewer than `wanted` of those fit, up to
  // kListWordsPerLine of the list's, the most likely under the letter model
  // first, the n-th weighing 1/n: a word list has no frequencies, and its
  // likeliest words stand in for them.
  std::vector<FittingWord> wordsWithin(const KeySet& keys, uint8_t focus = 0,
                                       size_t wanted = kEnoughWords, std::string_view holding = {},
                                       uint8_t first = 0) const;

  // Whether the word is in the text or the list.
  bool isReal(std::string_view word) const;

  // Every letter's weight in the letter model, for the learning order.
  std::array<double, 256> letterWeights() const;
  // Whether the drill can carry the character: the text uses it, or the
  // letter model knows it.
  bool carries(uint8_t c) const;

 private:
  struct ListWord {
    std::string word;
    KeySet keys;
    bool inSample;
  };
  WordBank sample_;
  std::vector<KeySet> sampleKeys_;     // beside sample_.words()
  std::vector<double> sampleWeights_;  // the same
  std::vector<std::string> list_;
  std::vector<ListWord> ranked_;  // the list, the most typical first
  std::unordered_set<std::string> real_;
  LetterModel model_;
};

// The words of a word list (one a line, as in /usr/share/dict; a hunspell
// list's "/FLAGS" and count line are taken off), UTF-8 or, failing that,
// Latin-1, in the console's character set: only words of
// LetterModel::kShortest to kLongest letters, spread evenly down to `limit`
// when the list holds more.
std::vector<std::string> readWordList(std::istream& in, size_t limit = DrillWords::kListLimit);

// The words, or `limit` of them taken at even steps through the list and,
// for each character that fewer than limit / DrillWords::kRareShare of
// those hold, that many of its shortest words (all it has, where fewer),
// in the list's order.
std::vector<std::string> spreadEvenly(std::vector<std::string> words, size_t limit);

// A sample counts as in a language at this share of its words in the
// language's list.
inline constexpr double kLanguageShare = 0.5;
// Whether at least kLanguageShare of the sample's words (runs of letters,
// the punctuation around them taken off; a capital at the head of a word
// also read small) are in the list. A list that is only part of the
// language's words (a dictionary's forms too many to hold, wholeList false)
// also counts every word that holds a letter beyond ASCII: the letters of
// the language's own script.
bool inLanguage(const std::vector<std::string>& sampleLines, const std::vector<std::string>& list,
                bool wholeList = true);
