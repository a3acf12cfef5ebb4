#include "practice/drillline.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/charset.h"
#include "console/console.h"
#include "keyboard/learningorder.h"

namespace {

constexpr int kRandomRange = 32768;
// What the next two weakest keys add to a word's weight, for each time they
// occur in it; the focus key has words of its own.
constexpr std::array<double, 2> kWeakWeight = {0.6, 0.3};
// The focus key's share of a line's strokes (spaces included): a word that
// holds it comes next whenever the line is below this share.
constexpr double kFocusShare = 0.2;
// A focus key with fewer real words than this gets made-up words too, in
// proportion, so that its lines are not a few words again and again.
constexpr size_t kFocusWords = 3;
constexpr size_t kSymbolWords = 4;
// How much likelier a word the text begins with a capital is, as a capital's
// word, than a word of its small letter capitalised.
constexpr double kTextCapitals = 8;
// Key groups: what a line is made of with no text at all.
constexpr size_t kShortestGroup = 2;
constexpr size_t kGroupSpread = 4;
// Tries at a word that does not fit or repeats the one before it.
constexpr int kWordTries = 80;
constexpr int kMisfits = 6;
// Characters that follow a word, and characters that open one; any other
// symbol joins two words.
constexpr std::string_view kClosing = ",.;:!?)]}>%\"";
constexpr std::string_view kOpening = "([{<#$@&*~`^\x9c";
// Marks inside a word: only where the language puts them, in its real
// words ("thirty-one", "don't"), never joining two words at random.
constexpr std::string_view kInside = "-'";
// Words ending in a mark, at most this share of a line's words (and one
// in any line): punctuation as text has it, not after most words.
constexpr double kMarkedShare = 1.0 / 3;
// A word a line holds at most this many times.
constexpr size_t kMostInLine = 2;
// Tries at a made-up word that holds a pair.
constexpr int kPairTries = 40;
// Made-up words that begin with a letter, of which the shortest is taken.
constexpr int kStartTries = 8;
// Characters that end a sentence: a word capitalised by the drill follows
// one of them (or begins the line).
constexpr std::string_view kSentenceEnd = ".!?";

// How much a word that holds the focus weighs beside its frequency: its
// focus strokes, times their share of its strokes (a blank after it
// counted) to kDensityPower. A line of focus words then gives the focus
// its share only when the words are dense in it: "ça" and "très" before
// "commençaient" and "fièvre".
constexpr double kDensityPower = 3.0;
double densityWeight(size_t strokes, size_t length) {
  const auto n = static_cast<double>(strokes);
  return n * std::pow(n / static_cast<double>(length + 1), kDensityPower);
}

double random01() { return static_cast<double>(randomNumber() % kRandomRange) / kRandomRange; }

// An index drawn from the weights; the weights must not all be 0.
size_t pickWeighted(const std::vector<FittingWord>& words) {
  double total = 0;
  for (const auto& w : words) total += w.weight;
  double at = random01() * total;
  for (size_t i = 0; i < words.size(); ++i) {
    if (at < words[i].weight) return i;
    at -= words[i].weight;
  }
  return words.size() - 1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLetterCode(uint8_t c) { return charset::isLetter(charset::toCodePoint(c)); }

class LineMaker {
 public:
  LineMaker(const DrillPlan& plan, const DrillWords& words)
      : plan_(plan),
        words_(words),
        keys_(keySetOf(plan.included)),
        focus_(static_cast<uint8_t>(plan.focus)),
        general_(words.wordsWithin(keys_)) {
    for (FittingWord& w : general_) w.weight *= 1.0 + weakness(*w.word);
    const uint8_t base = unshiftedOf(focus_);
    if (!plan.focusPair.empty() && plan.focusPair[0] == drill::kWordStart) {
      // A letter at the start of words: the text's words that begin with
      // it, the short ones most. Not the word list's: those that begin
      // with a letter words seldom begin with are its oddest ("xcvi",
      // "zinzinulas").
      unit_ = plan.focusPair;
      wordStart_ = true;
      constexpr size_t kTextAlone = 0;
      for (FittingWord w : words.wordsWithin(keys_, focus_, kTextAlone, {}, focus_)) {
        w.weight /= static_cast<double>(w.word->size() + 1);
        focused_.push_back(w);
      }
    } else if (!plan.focusPair.empty()) {
      // A pair: the words that hold it, the ones where it is dense most,
      // the list's joining the text's where these are few.
      unit_ = plan.focusPair;
      for (FittingWord w : words.wordsWithin(keys_, focus_, drill::kEnoughWords, unit_)) {
        const size_t n = occurrences(*w.word);
        if (n == 0) continue;
        w.weight *= densityWeight(n * unit_.size(), w.word->size());
        focused_.push_back(w);
      }
    } else if (isLetterCode(focus_) && base != 0 && isLetterCode(base) && keys_.test(base)) {
      // A capital: words that begin with its small letter, capitalised.
      capitalOf_ = base;
      // The words the text itself begins with the capital ("The", "It")
      // read as the language does, at the head of a sentence; words of
      // its small letter capitalised come after them, and so do names,
      // which the text never writes small ("Varga" line after line is no
      // drill of V). A capital alone ("K,") is an initial, no word.
      for (FittingWord w : words.wordsWithin(keys_, focus_, 0))
        if (static_cast<uint8_t>(w.word->front()) == focus_ && w.word->size() > 1 &&
            isLetterCode(static_cast<uint8_t>((*w.word)[1]))) {
          if (words.isReal(static_cast<char>(base) + w.word->substr(1))) w.weight *= kTextCapitals;
          w.weight *= densityWeight(1, w.word->size());
          focused_.push_back(w);
        }
      for (FittingWord w : words.wordsWithin(keys_, base))
        if (static_cast<uint8_t>(w.word->front()) == base) {
          w.weight *= densityWeight(1, w.word->size());
          focused_.push_back(w);
        }
    } else if (!isDigit(plan.focus)) {
      // A letter, or a symbol as the text uses it ("sea," "don't"); the
      // words where it is dense weigh most.
      focused_ = words.wordsWithin(keys_, focus_);
      for (FittingWord& w : focused_) {
        const auto n = static_cast<size_t>(std::count(w.word->begin(), w.word->end(), plan.focus));
        w.weight *= densityWeight(n, w.word->size());
      }
    }
  }

  std::string line() {
    // A letter no real word of the keys in begins with: one made-up word
    // that begins with it ends the line, its room kept from the start.
    std::string madeStart;
    size_t limit = drill::kLineLimit;
    if (wordStart_ && focused_.empty()) {
      madeStart = startWord();
      limit -= std::min(limit - 1, madeStart.size() + 1);
    }
    std::string text, before;
    size_t focusCount = 0;
    int misfits = 0;
    // Words missed or typed slowly lately come first.
    size_t againIn = 0;
    for (const std::string& w : plan_.again) {
      if (againIn == drill::kWordsAgain) break;
      if (!fits(w) || !isRealWord(w) || text.size() + 1 + w.size() > limit) continue;
      if (!text.empty()) text.push_back(' ');
      text += w;
      focusCount += focusStrokes(w);
      before = w;
      ++againIn;
    }
    for (int tries = 0; tries < kWordTries && misfits < kMisfits; ++tries) {
      // A line's first word follows no blank: no start of a word to drill.
      const bool wantFocus =
          static_cast<double>(focusCount) <= kFocusShare * static_cast<double>(text.size()) &&
          !(wordStart_ && text.empty());
      std::string word = wantFocus ? focusWord() : generalWord();
      if (word.empty()) continue;
      auto welcome = [&](const std::string& w) {
        // No word more than twice; a drill of keys alone repeats its groups.
        return !(bare(w) == bare(before) && variety()) &&
               (groups_.count(w) > 0 || timesInLine(text, w) < kMostInLine) &&
               capitalFits(text, w) && markFits(text, w);
      };
      // The word drawn used up: another real word with the focus that the
      // line still takes; with none left, a made-up one of the letter
      // model, for a capital a word that ends a sentence (the capital may
      // begin the next), else a word of the keys in.
      if (!welcome(word) && wantFocus) {
        word = otherFocusWord(text, welcome);
        if (word.empty()) word = madeFocusWord();
        if (word.empty()) word = sentenceEnd(welcome);
        if (word.empty() || !welcome(word)) word = generalWord();
      }
      if (word.empty() || !welcome(word)) continue;
      // A word after the first needs a blank before it.
      if (!text.empty() && text.size() + 1 >= limit) break;
      const size_t room = text.empty() ? limit : limit - text.size() - 1;
      if (word.size() > room) {
        ++misfits;
        continue;
      }
      if (!text.empty()) text.push_back(' ');
      text += word;
      focusCount += focusStrokes(word);
      before = word;
    }
    if (text.empty()) text = keyGroup(true);
    // Whatever the words were, the focus key is in its line.
    if (focusCount == 0) {
      const std::string group = !madeStart.empty() ? madeStart
                                : unit_.size() > 1 ? pairWord()
                                                   : keyGroup(true);
      while (!text.empty() && text.size() + 1 + group.size() > drill::kLineLimit) {
        const size_t blank = text.rfind(' ');
        text.resize(blank == std::string::npos ? 0 : blank);
      }
      text += (text.empty() ? "" : " ") + group;
    }
    return text;
  }

 private:
  // The strokes of a word that go to the focus share. A word that begins
  // with a letter in focus at word starts counts whole, with its blank: the
  // start of a word is typed as part of the word, and a line of nothing but
  // the few words a rare letter begins with would read like no text.
  size_t focusStrokes(const std::string& word) const {
    if (wordStart_) return occurrences(word) == 0 ? 0 : word.size() + 1;
    return occurrences(word) * unit_.size();
  }

  size_t occurrences(const std::string& word) const {
    if (wordStart_) return !word.empty() && word.front() == unit_[1] ? 1 : 0;
    size_t n = 0;
    for (size_t at = word.find(unit_); at != std::string::npos;
         at = word.find(unit_, at + unit_.size()))
      ++n;
    return n;
  }

  bool fits(const std::string& word) const {
    return std::all_of(word.begin(), word.end(),
                       [this](char c) { return keys_.test(static_cast<uint8_t>(c)); });
  }

  // A word of the text or the list, capitalised or not.
  bool isRealWord(const std::string& word) const {
    if (words_.isReal(word)) return true;
    const uint8_t small = unshiftedOf(static_cast<uint8_t>(word[0]));
    return small != 0 && words_.isReal(static_cast<char>(small) + word.substr(1));
  }

  // The word without the marks around it: "sea," and "(sea" are "sea"
  // again; a number or a group of marks is itself.
  static std::string_view bare(std::string_view word) {
    size_t first = 0, last = word.size();
    while (first < last && !isLetterCode(static_cast<uint8_t>(word[first]))) ++first;
    while (last > first && !isLetterCode(static_cast<uint8_t>(word[last - 1]))) --last;
    return first == last ? word : word.substr(first, last - first);
  }

  // How often the line holds the word, with whatever marks around it.
  static size_t timesInLine(const std::string& text, const std::string& word) {
    const std::string_view plain = bare(word);
    size_t n = 0;
    for (size_t i = 0; i < text.size();) {
      const size_t end = std::min(text.find(' ', i), text.size());
      if (end > i && bare(std::string_view(text).substr(i, end - i)) == plain) ++n;
      i = end + 1;
    }
    return n;
  }

  static bool isCapital(uint8_t c) {
    const char32_t cp = charset::toCodePoint(c);
    return charset::isLetter(cp) && charset::lowerCase(cp) != cp;
  }

  // A capital begins a word the text itself writes so, or a word at the
  // head of a sentence: first in the line, or after a sentence's end.
  bool capitalFits(const std::string& text, const std::string& word) const {
    if (word.empty() || !isCapital(static_cast<uint8_t>(word.front()))) return true;
    if (words_.sample().occurrences(word) > 0) return true;
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos || kSentenceEnd.find(text[end]) != std::string_view::npos;
  }

  static bool isMarked(const std::string& word) {
    return !word.empty() && kClosing.find(word.back()) != std::string_view::npos;
  }

  // A word ending in a mark while few of the line's words do.
  static bool markFits(const std::string& text, const std::string& word) {
    if (!isMarked(word)) return true;
    size_t words = 1, marked = 1;
    size_t i = 0;
    while (i < text.size()) {
      const size_t end = std::min(text.find(' ', i), text.size());
      if (end > i) {
        ++words;
        if (kClosing.find(text[end - 1]) != std::string_view::npos) ++marked;
      }
      i = end + 1;
    }
    return marked <= 1 || static_cast<double>(marked) <= kMarkedShare * static_cast<double>(words);
  }

  bool variety() const { return general_.size() > 1 || plan_.included.size() > 1; }

  double weakness(const std::string& word) const {
    double extra = 0;
    for (size_t rank = 1; rank <= kWeakWeight.size() && rank < plan_.weakest.size(); ++rank)
      extra += kWeakWeight[rank - 1] *
               static_cast<double>(std::count(word.begin(), word.end(), plan_.weakest[rank]));
    return extra;
  }

  // A word of the keys in: a real one whenever enough fit, else real ones
  // in their share of kEnoughWords and made-up ones for the rest.
  std::string generalWord() {
    if (!general_.empty() &&
        (general_.size() >= drill::kEnoughWords ||
         random01() * drill::kEnoughWords < static_cast<double>(general_.size())))
      return *general_[pickWeighted(general_)].word;
    std::string made = words_.model().makeWord(keys_);
    return made.empty() ? keyGroup(false) : made;
  }

  // A word that holds the focus key.
  std::string focusWord() {
    // A letter no real word of the keys in begins with: words of the keys
    // in, and one made-up word that begins with it ends the line, so that
    // made-up words stay few among the line's real ones.
    if (wordStart_ && focused_.empty()) return generalWord();
    if (unit_.size() > 1) {
      if (!focused_.empty()) return *focused_[pickWeighted(focused_)].word;
      return pairWord();
    }
    if (isDigit(plan_.focus)) return number();
    // Real words with the focus in their share of kFocusWords, and no more
    // than the real words of the keys in have of kEnoughWords.
    // A symbol is as natural put to any word as in the text's few words
    // that hold it, and those would come again and again.
    const double enough = isLetterCode(focus_) ? kFocusWords : kFocusWords * kSymbolWords;
    double realShare = std::min(1.0, static_cast<double>(focused_.size()) / enough);
    if (general_.size() < drill::kEnoughWords)
      realShare = std::min(realShare, static_cast<double>(general_.size()) / drill::kEnoughWords);
    const bool real = !focused_.empty() && random01() < realShare;
    std::string word;
    if (real) {
      word = *focused_[pickWeighted(focused_)].word;
    } else if (!isLetterCode(focus_)) {
      return withSymbol();
    } else if (capitalOf_ != 0) {
      // No made-up word is capitalised: a capital heads real words only.
      if (focused_.empty()) return keyGroup(true);
      word = *focused_[pickWeighted(focused_)].word;
    } else {
      word = words_.model().makeWord(keys_, focus_);
    }
    // The letter model knows nothing that fits: a real word, however few
    // there are, before a group of keys.
    if (word.empty() && !focused_.empty()) word = *focused_[pickWeighted(focused_)].word;
    if (word.empty()) return keyGroup(true);
    return asFocus(std::move(word));
  }

  // A real word with the focus letter, pair or capital drawn from those
  // the line still welcomes, so that a word used up leaves its place to
  // another real one, not to a made-up one; empty when none is left. For a
  // capital away from a sentence's head these are the words the text
  // itself writes with it, and of those a name (never written small) comes
  // once a line: "Varga" again and again is no drill of V.
  template <typename Welcome>
  std::string otherFocusWord(const std::string& text, const Welcome& welcome) const {
    if (unit_.size() == 1 && !isLetterCode(focus_)) return {};
    std::vector<FittingWord> left;
    if (capitalOf_ == 0) {
      for (const FittingWord& w : focused_)
        if (welcome(*w.word)) left.push_back(w);
      return left.empty() ? std::string() : *left[pickWeighted(left)].word;
    }
    std::vector<std::string> words;
    words.reserve(focused_.size());
    for (const FittingWord& w : focused_) {
      std::string word = asFocus(*w.word);
      if (!welcome(word) || (timesInLine(text, word) > 0 &&
                             !words_.isReal(static_cast<char>(capitalOf_) + word.substr(1))))
        continue;
      words.push_back(std::move(word));
      left.push_back({nullptr, w.weight});
    }
    return left.empty() ? std::string() : words[pickWeighted(left)];
  }

  // For a capital whose real words the line has used up: a word of the
  // keys in that ends a sentence, as the text ends one, so that the next
  // word may begin with the capital; empty for any other focus or with none.
  template <typename Welcome>
  std::string sentenceEnd(const Welcome& welcome) const {
    if (capitalOf_ == 0) return {};
    std::vector<FittingWord> ends;
    for (const FittingWord& w : general_)
      if (kSentenceEnd.find(w.word->back()) != std::string_view::npos && welcome(*w.word))
        ends.push_back(w);
    if (ends.empty()) return {};
    return *ends[pickWeighted(ends)].word;
  }

  // The word as the focus has it: capitalised for a capital.
  std::string asFocus(std::string word) const {
    if (capitalOf_ != 0 && !word.empty() && static_cast<uint8_t>(word.front()) == capitalOf_)
      word.front() = plan_.focus;
    return word;
  }

  // A made-up word that holds the focus, where real ones are used up; none
  // for a capital or a pair that holds one, as no made-up word is
  // capitalised.
  std::string madeFocusWord() {
    if (wordStart_) return {};
    if (unit_.size() > 1)
      return std::any_of(unit_.begin(), unit_.end(),
                         [](char c) { return isCapital(static_cast<uint8_t>(c)); })
                 ? std::string()
                 : pairWord();
    if (!isLetterCode(focus_) || capitalOf_ != 0) return {};
    return words_.model().makeWord(keys_, focus_);
  }

  // A made-up word of the letter model that holds the pair, for a pair no
  // real word fits: the first of some tries that has it, else one built
  // round it (a made-up word that ends in its first key, then the rest).
  std::string pairWord() {
    if (wordStart_) return startWord();
    const auto first = static_cast<uint8_t>(unit_[0]);
    for (int i = 0; i < kPairTries; ++i) {
      const std::string made = words_.model().makeWord(keys_, first);
      if (made.find(unit_) != std::string::npos) return made;
    }
    for (int i = 0; i < kPairTries; ++i) {
      std::string made = words_.model().makeWord(keys_, first);
      const size_t at = made.find(unit_[0]);
      if (made.empty() || at == std::string::npos) continue;
      made.insert(at + 1, unit_.substr(1));
      return made;
    }
    // Nothing of the model fits: the pair among other keys in, never bare.
    std::string group = keyGroup(false);
    group.insert(group.size() / 2, unit_);
    groups_.insert(group);
    return group;
  }

  // A made-up word of the letter model that begins with the letter in
  // focus, for a letter no real word of the keys in begins with; else the
  // letter before a made-up word (or a group of keys), never alone.
  std::string startWord() {
    const auto letter = static_cast<uint8_t>(unit_[1]);
    // The shortest of a few: a made-up word reads the easier, and leaves
    // the line the more room for real ones.
    std::string shortest;
    for (int i = 0; i < kStartTries; ++i) {
      std::string made = words_.model().makeWord(keys_, 0, letter);
      if (!made.empty() && (shortest.empty() || made.size() < shortest.size()))
        shortest = std::move(made);
    }
    if (!shortest.empty()) return shortest;
    std::string rest = words_.model().makeWord(keys_);
    if (rest.empty()) {
      rest = keyGroup(false);
      groups_.insert(unit_[1] + rest);
    }
    return unit_[1] + rest;
  }

  // Two to four digits of those in, the focus among them.
  std::string number() {
    std::string digits;
    for (char c : plan_.included)
      if (isDigit(c)) digits.push_back(c);
    // One digit alone makes short numbers, never four of it in a row.
    const size_t length = digits.size() == 1 ? 1 + static_cast<size_t>(randomNumber()) % 3
                                             : 2 + static_cast<size_t>(randomNumber()) % 3;
    std::string n;
    while (n.size() < length) {
      size_t pick = static_cast<size_t>(randomNumber()) % digits.size();
      // Never a third of one digit in a row where another digit is in.
      if (n.size() >= 2 && n[n.size() - 1] == digits[pick] && n[n.size() - 2] == digits[pick])
        pick = (pick + 1) % digits.size();
      n.push_back(digits[pick]);
    }
    if (n.find(plan_.focus) == std::string::npos)
      n[static_cast<size_t>(randomNumber()) % n.size()] = plan_.focus;
    return n;
  }

  // A real word with the symbol where a writer puts it: after the word, in
  // front of it, or between two words.
  std::string withSymbol() {
    if (kInside.find(plan_.focus) != std::string_view::npos)
      return focused_.empty() ? keyGroup(true) : *focused_[pickWeighted(focused_)].word;
    std::string word = plainWord();
    if (kClosing.find(plan_.focus) != std::string_view::npos) return word + plan_.focus;
    if (kOpening.find(plan_.focus) != std::string_view::npos) return plan_.focus + word;
    return word + plan_.focus + plainWord();
  }

  // A word of letters alone, for a symbol to go with.
  std::string plainWord() {
    constexpr int kTries = 8;
    std::string word;
    for (int i = 0; i < kTries; ++i) {
      word = generalWord();
      if (std::all_of(word.begin(), word.end(),
                      [](char c) { return isLetterCode(static_cast<uint8_t>(c)); }))
        break;
    }
    return word;
  }

  // With no text to learn from: two to five of the keys in, the weak ones
  // most often, never one key three times running; holding the focus key
  // when asked.
  std::string keyGroup(bool withFocus) {
    std::vector<FittingWord> keys;
    std::vector<std::string> single;
    single.reserve(plan_.included.size());
    // Letters, and a symbol in focus among them: other marks and digits
    // in a group would join it at random.
    for (char c : plan_.included)
      if (isLetterCode(static_cast<uint8_t>(c)) || c == plan_.focus) single.emplace_back(1, c);
    if (single.empty())
      for (char c : plan_.included) single.emplace_back(1, c);
    for (size_t i = 0; i < single.size(); ++i) {
      const size_t rank = plan_.weakest.find(single[i][0]);
      keys.push_back({&single[i], rank == 0 ? 4.0 : rank < 3 ? 2.0 : 1.0});
    }
    const size_t length = kShortestGroup + static_cast<size_t>(randomNumber()) % kGroupSpread;
    std::string group;
    for (size_t i = 0; i < length; ++i) {
      char c = single[pickWeighted(keys)][0];
      if (group.size() >= 2 && group[group.size() - 1] == c && group[group.size() - 2] == c &&
          single.size() > 1) {
        --i;
        continue;
      }
      group.push_back(c);
    }
    if (withFocus && group.find(plan_.focus) == std::string::npos)
      group[static_cast<size_t>(randomNumber()) % group.size()] = plan_.focus;
    groups_.insert(group);
    return group;
  }

  const DrillPlan& plan_;
  const DrillWords& words_;
  KeySet keys_;
  uint8_t focus_;
  std::string unit_ = std::string(1, static_cast<char>(focus_));  // the key or pair in focus
  bool wordStart_ = false;  // the pair is a blank and a letter: the letter at word starts
  uint8_t capitalOf_ = 0;   // the small letter of a capital focus
  std::vector<FittingWord> general_;
  std::vector<FittingWord> focused_;
  std::unordered_set<std::string> groups_;  // the key groups made, which may repeat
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

std::string makeDrillLine(const DrillPlan& plan, const DrillWords& words) {
  if (plan.included.empty()) return {};
  return LineMaker(plan, words).line();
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
