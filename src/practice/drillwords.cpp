#include "practice/drillwords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/charset.h"
#include "base/utf8.h"

namespace {

// Letters of the tutor's character set, in any script.
bool isLetter(uint8_t c) { return charset::isLetter(charset::toCodePoint(c)); }

// The line as UTF-8 in the console's character set; nothing when it is not
// well-formed UTF-8 or holds a character the console lacks.
std::optional<std::string> fromUtf8(std::string_view line) {
  std::string out;
  for (size_t i = 0; i < line.size();) {
    // Overlong forms and surrogates are no UTF-8: such a line is read as Latin-1.
    const std::optional<utf8::Decoded> d = utf8::decodeAt(line, i);
    if (!d || d->incomplete) return std::nullopt;
    const auto code = charset::fromCodePoint(d->codePoint);
    if (!code) return std::nullopt;
    out.push_back(static_cast<char>(*code));
    i += d->length;
  }
  return out;
}

// The same read as Latin-1, whose code points are its bytes.
std::optional<std::string> fromLatin1(std::string_view line) {
  std::string out;
  for (char c : line) {
    const auto code = charset::fromCodePoint(static_cast<uint8_t>(c));
    if (!code) return std::nullopt;
    out.push_back(static_cast<char>(*code));
  }
  return out;
}

// What is left after masking out the keys is what the word needs and the person lacks; one such
// key rules it out.
bool allIn(const KeySet& word, const KeySet& keys) { return (word & ~keys).none(); }

// A number as it is written in Roman numerals, small ("xxiv", "xvi"): each
// decimal place in its one written form, so that "mix" is one too, while
// "mild" and "dim" are not. A list of English words holds dozens of them.
bool isRomanNumeral(std::string_view word) {
  static constexpr std::array<std::array<std::string_view, 10>, 4> kPlaces = {{
      {"", "m", "mm", "mmm"},
      {"", "c", "cc", "ccc", "cd", "d", "dc", "dcc", "dccc", "cm"},
      {"", "x", "xx", "xxx", "xl", "l", "lx", "lxx", "lxxx", "xc"},
      {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"},
  }};
  std::string_view rest = word;
  for (const auto& place : kPlaces) {
    // The longest form that begins the rest: "ix" before "i".
    size_t best = 0;
    for (std::string_view form : place)
      if (form.size() > best && rest.substr(0, form.size()) == form) best = form.size();
    rest.remove_prefix(best);
  }
  return rest.empty() && !word.empty();
}

}  // namespace

std::vector<std::string> readWordList(std::istream& in, size_t limit) {
  std::vector<std::string> words;
  for (std::string line; std::getline(in, line);) {
    if (const size_t flags = line.find('/'); flags != std::string::npos) line.resize(flags);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    std::optional<std::string> word = fromUtf8(line);
    if (!word) word = fromLatin1(line);
    if (!word || word->size() < LetterModel::kShortest || word->size() > LetterModel::kLongest)
      continue;
    if (!std::all_of(word->begin(), word->end(),
                     [](char c) { return isLetter(static_cast<uint8_t>(c)); }))
      continue;
    // Roman numerals and cries ("xxx", "zzz") are no words to learn by.
    bool thrice = false;
    for (size_t i = 2; i < word->size(); ++i)
      thrice = thrice || ((*word)[i] == (*word)[i - 1] && (*word)[i] == (*word)[i - 2]);
    if (thrice || isRomanNumeral(*word)) continue;
    words.push_back(std::move(*word));
  }
  return spreadEvenly(std::move(words), limit);
}

std::vector<std::string> spreadEvenly(std::vector<std::string> words, size_t limit) {
  if (words.size() <= limit) return words;
  std::vector<bool> kept(words.size(), false);
  for (size_t i = 0; i < limit; ++i) kept[i * words.size() / limit] = true;
  std::array<size_t, 256> inSpread{}, inAll{};
  for (size_t i = 0; i < words.size(); ++i) {
    KeySet counted;
    for (char ch : words[i]) {
      const auto c = static_cast<uint8_t>(ch);
      if (counted.test(c)) continue;
      counted.set(c);
      ++inAll[c];
      if (kept[i]) ++inSpread[c];
    }
  }
  // A list spread to a fifth of itself leaves a letter that few words hold
  // a handful of them, mostly long ones (French "à" two of eight, without
  // "déjà"): such a letter keeps its shortest words too, where a line
  // drills it densest.
  const size_t least = limit / DrillWords::kRareShare;
  KeySet rare;
  for (size_t c = 0; c < inAll.size(); ++c)
    if (inSpread[c] < least && inSpread[c] != inAll[c]) rare.set(c);
  if (rare.any()) {
    // One more pass over the list, however many letters are rare.
    std::array<std::vector<size_t>, 256> holding;
    for (size_t i = 0; i < words.size(); ++i) {
      KeySet counted;
      for (char ch : words[i]) {
        const auto c = static_cast<uint8_t>(ch);
        if (!rare.test(c) || counted.test(c)) continue;
        counted.set(c);
        holding[c].push_back(i);
      }
    }
    for (std::vector<size_t>& h : holding) {
      std::stable_sort(h.begin(), h.end(),
                       [&words](size_t a, size_t b) { return words[a].size() < words[b].size(); });
      h.resize(std::min(h.size(), least));
      for (size_t i : h) kept[i] = true;
    }
  }
  std::vector<std::string> spread;
  for (size_t i = 0; i < words.size(); ++i)
    if (kept[i]) spread.push_back(std::move(words[i]));
  return spread;
}

bool inLanguage(const std::vector<std::string>& sampleLines, const std::vector<std::string>& list,
                bool wholeList) {
  const std::unordered_set<std::string_view> known(list.begin(), list.end());
  size_t words = 0, found = 0;
  for (const std::string& line : sampleLines) {
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && !isLetter(static_cast<uint8_t>(line[i]))) ++i;
      const size_t start = i;
      while (i < line.size() && isLetter(static_cast<uint8_t>(line[i]))) ++i;
      if (i == start) continue;
      std::string word = line.substr(start, i - start);
      ++words;
      bool in = known.count(word) > 0;
      if (!in) {
        const char32_t small =
            charset::lowerCase(charset::toCodePoint(static_cast<uint8_t>(word[0])));
        if (const auto code = charset::fromCodePoint(small)) {
          word[0] = static_cast<char>(*code);
          in = known.count(word) > 0;
        }
      }
      if (!in && !wholeList)
        in = std::any_of(word.begin(), word.end(), [](char c) {
          return charset::toCodePoint(static_cast<uint8_t>(c)) > 127;
        });
      if (in) ++found;
    }
  }
  return words > 0 && static_cast<double>(found) >= kLanguageShare * static_cast<double>(words);
}

DrillWords::DrillWords(const std::vector<std::string>& sampleLines,
                       std::vector<std::string> listWords)
    : sample_(sampleLines), list_(std::move(listWords)) {
  // A list's capitalised words are names ("Upton", "Upjohn"): no drill of
  // a capital; the text's own capitals are real ones.
  std::erase_if(list_, [this](const std::string& w) {
    const char32_t first = charset::toCodePoint(static_cast<uint8_t>(w.front()));
    return charset::lowerCase(first) != first && sample_.occurrences(w) == 0;
  });
  for (const std::string& w : sample_.words()) {
    sampleKeys_.push_back(keySetOf(w));
    sampleWeights_.push_back(
        std::pow(static_cast<double>(sample_.occurrences(w)), kFrequencyPower));
    real_.insert(w);
    // The model learns letters, not the punctuation that clings to words.
    if (std::all_of(w.begin(), w.end(), [](char c) { return isLetter(static_cast<uint8_t>(c)); }))
      model_.add(w, kSampleWeight * sample_.occurrences(w));
  }
  for (const std::string& w : list_) {
    real_.insert(w);
    model_.add(w, 1);
  }
  std::vector<std::pair<double, size_t>> surprise;
  surprise.reserve(list_.size());
  // The bits of the whole word: the likelier a word is under the model,
  // the more common words like it are, which a list without frequencies
  // cannot say otherwise.
  for (size_t i = 0; i < list_.size(); ++i)
    surprise.emplace_back(model_.surprise(list_[i]) * static_cast<double>(list_[i].size() + 1), i);
  std::stable_sort(surprise.begin(), surprise.end());
  ranked_.reserve(list_.size());
  for (const auto& [bits, i] : surprise)
    ranked_.push_back({list_[i], keySetOf(list_[i]), sample_.occurrences(list_[i]) > 0});
}

std::vector<FittingWord> DrillWords::wordsWithin(const KeySet& keys, uint8_t focus, size_t wanted,
                                                 std::string_view holding, uint8_t first) const {
  std::vector<FittingWord> fitting;
  const auto holds = [holding, first](const std::string& word) {
    return (holding.empty() || word.find(holding) != std::string::npos) &&
           (first == 0 || (!word.empty() && static_cast<uint8_t>(word.front()) == first));
  };
  const auto& words = sample_.words();
  for (size_t i = 0; i < words.size(); ++i) {
    if (!allIn(sampleKeys_[i], keys) || (focus != 0 && !sampleKeys_[i].test(focus)) ||
        !holds(words[i]))
      continue;
    fitting.push_back({&words[i], sampleWeights_[i]});
  }
  if (fitting.size() >= wanted) return fitting;
  size_t fromList = 0;
  for (const ListWord& w : ranked_) {
    if (!allIn(w.keys, keys) || (focus != 0 && !w.keys.test(focus)) || !holds(w.word)) continue;
    if (w.inSample) continue;
    fitting.push_back({&w.word, 1.0 / (1.0 + static_cast<double>(fromList))});
    if (++fromList == kListWordsPerLine) break;
  }
  return fitting;
}

bool DrillWords::isReal(std::string_view word) const { return real_.count(std::string(word)) > 0; }

std::array<double, 256> DrillWords::letterWeights() const {
  std::array<double, 256> weights{};
  for (size_t c = 0; c < weights.size(); ++c)
    weights[c] = model_.letterWeight(static_cast<uint8_t>(c));
  return weights;
}

// Digits and punctuation can pass only through the text, because the constructor gives the model
// just the text's all-letter words.
bool DrillWords::carries(uint8_t c) const {
  return sample_.characters().find(static_cast<char>(c)) != std::string::npos ||
         model_.letterWeight(c) > 0;
}
