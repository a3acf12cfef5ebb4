/*
 * Runs typing tests on the console, from drawing words to scoring and recording them. A text
 * source is a function that hands out words on request, and TestTyping holds those words, what
 * stands typed against them and a log of strikes, without touching the screen. SpeedTest tops up
 * the words as the typist advances, feeds keys to TestTyping, and redraws text, counter and pace
 * marker as keys and deadlines come. When a test ends, its figures are worked out from both the
 * standing text and the strike log, recorded in the book, and shown. The earlier best has to be
 * read before the recording, since the new test then counts among those kept.
 */
#include "practice/speedtest.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "base/charset.h"
#include "base/checked.h"
#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/phrases.h"
#include "console/screen.h"
#include "console/speech.h"
#include "practice/speaking.h"
#include "practice/typing.h"

namespace {

constexpr std::string_view kResultsTitle = "Results";
constexpr std::string_view kAccuracyNote =
    "Accuracy counts every wrong key struck, also those corrected.";
constexpr std::string_view kResultsHint = "Tab another test, any other key back";
constexpr std::string_view kHandedInHint = "Any key back";
// The row of the results' note, and its room from column 3.
constexpr int kNoteY = 9;
constexpr size_t kNoteWidth = 76;
constexpr std::string_view kNewBest = "New best!";

// The text flows over these rows, from column 2 to 79.
constexpr int kTextTop = 4;
constexpr int kTextRows = 4;
constexpr int kTextLeft = 2;
constexpr size_t kTextWidth = 78;
// The counter at the right of the title row.
constexpr int kCounterX = 74, kCounterY = 2;
constexpr int kCounterEnd = 79;
// Words kept ready past the one being typed: more than four rows hold.
constexpr size_t kWordsAhead = 80;
// The chart of the results: rows and columns of the frame.
constexpr int kChartTop = 11, kChartRows = 9;
constexpr size_t kChartColumns = 78;
// Wrong and missed characters are set apart by a background, so a blank cell can show the mistake
// too.
constexpr uint8_t kWrongCell = attributeOf(color::black, color::lightGrey);

bool isBlank(uint8_t c) { return c == ' ' || c == '\t'; }

std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (const char ch : line) {
    if (isBlank(static_cast<uint8_t>(ch))) {
      // The clear after the move matters: a moved-from string has no specified content, and the
      // next word is built in the same variable.
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += ch;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// "0:27"
std::string clockText(int64_t ms) {
  // Rounds up, so 26001 ms shows as 0:27 and 0:00 appears only once no time is left. A negative
  // time counts as 0.
  const int64_t seconds = std::max<int64_t>(0, (ms + 999) / 1000);
  const int64_t s = seconds % 60;
  return std::to_string(seconds / 60) + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

// Cuts the fraction off rather than rounding: 59.9 gives "59".
std::string wholeText(double value) { return std::to_string(static_cast<long>(value)); }

// The parts one after the other (appended, where a chain of + before a
// temporary string trips the optimiser's overlap warning).
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view p : parts) out += p;
  return out;
}

}  // namespace

// Counts the trimmed words, ranks them and keeps the first `common` as a pool that the returned
// function owns, so `lines` need not outlive the call. Each draw is independent, so a word can
// come twice running. Case is not folded: "The" and "the" are counted apart.
TestText commonWordsText(const std::vector<std::string>& lines, size_t common) {
  std::map<std::string, size_t> counts;
  for (const std::string& line : lines) {
    for (std::string w : wordsOf(line)) {
      // "word," and "(word" are the word.
      const auto letter = [](char c) {
        return charset::isLetter(charset::toCodePoint(static_cast<uint8_t>(c)));
      };
      const auto first = std::find_if(w.begin(), w.end(), letter);
      const auto last = std::find_if(w.rbegin(), w.rend(), letter).base();
      // A token without a letter, such as "--" or "42", leaves first at the end and last at the
      // beginning, and is dropped. Marks inside a word stay: "(don't)," becomes "don't".
      if (first >= last) continue;
      ++counts[std::string(first, last)];
    }
  }
  // The map hands the words over sorted, and the stable sort below relies on that for its order
  // among equal counts.
  std::vector<std::pair<std::string, size_t>> ranked(counts.begin(), counts.end());
  // The commonest first, equal counts in the order of the words.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (ranked.size() > common) ranked.resize(common);
  std::vector<std::string> pool;
  pool.reserve(ranked.size());
  for (auto& r : ranked) pool.push_back(std::move(r.first));
  return [pool = std::move(pool)](size_t wanted) {
    std::vector<std::string> words;
    if (pool.empty()) return words;
    for (size_t i = 0; i < wanted; ++i) {
      const auto r = static_cast<size_t>(randomNumber());
      // Scales a draw from 0 to 32767 onto the pool: with 200 words, 16384 gives index 100 and
      // 32767 gives 199, so the index stays below the size.
      words.push_back(pool[r * pool.size() / 32768]);
    }
    return words;
  };
}

// Keeps the words line by line and remembers its place between calls, so successive requests
// continue the same passage. It runs dry only if there was no word at all.
TestText sampleLinesText(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> words;
  for (const std::string& line : lines)
    if (std::vector<std::string> w = wordsOf(line); !w.empty()) words.push_back(std::move(w));
  // Picked before the move into the function below, which empties `words`. Lines without words
  // were already dropped, so the first word of whichever line is picked exists.
  size_t at = words.empty() ? 0 : static_cast<size_t>(randomNumber()) * words.size() / 32768;
  return [words = std::move(words), at, inLine = size_t{0}](size_t wanted) mutable {
    std::vector<std::string> out;
    if (words.empty()) return out;
    while (out.size() < wanted) {
      out.push_back(words[at][inLine]);
      if (++inLine == words[at].size()) {
        inLine = 0;
        at = (at + 1) % words.size();
      }
    }
    return out;
  };
}

// Hands out the words once and then gives short or empty answers, which is how fillWords learns
// that the text has ended.
TestText linesOnceText(const std::vector<std::string>& lines) {
  std::vector<std::string> words;
  for (const std::string& line : lines)
    for (std::string& w : wordsOf(line)) words.push_back(std::move(w));
  return [words = std::move(words), at = size_t{0}](size_t wanted) mutable {
    const size_t n = std::min(wanted, words.size() - at);
    std::vector<std::string> out(words.begin() + static_cast<std::ptrdiff_t>(at),
                                 words.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    return out;
  };
}

TestTyping::TestTyping(std::vector<std::string> words)
    : words_(std::move(words)), typed_(words_.size()) {}

// words_ and typed_ run in parallel. The resize gives each new word an empty typed entry and
// leaves what is already typed alone.
void TestTyping::addWords(const std::vector<std::string>& more) {
  words_.insert(words_.end(), more.begin(), more.end());
  typed_.resize(words_.size());
}

// Gives 0 when there is no word to type. Once a word is filled, even with wrong or extra keys, the
// next key due is a blank.
uint8_t TestTyping::expected() const {
  if (current_ >= words_.size()) return 0;
  const std::string& w = words_[current_];
  const size_t k = typed_[current_].size();
  return k < w.size() ? static_cast<uint8_t>(w[k]) : uint8_t{' '};
}

// Logs the strike and changes the standing text. The log only grows, so a mistake rubbed out later
// still lowers the accuracy. Nothing more is taken once the last word was left by a blank.
void TestTyping::strike(uint8_t key, uint32_t atMs) {
  if (current_ >= words_.size() || leftLast_) return;
  const std::string& w = words_[current_];
  std::string& t = typed_[current_];
  if (key == ' ') {
    // A blank before the word's first key is no strike at all.
    if (t.empty()) return;
    // Logged before current_ moves on, because expected() reads the current word. The blank is
    // right if the word was filled, whatever its letters: after "cxt" for "cat" it is right, after
    // "ca" it is wrong.
    strikes_.push_back({expected(), key, atMs, t.size() >= w.size()});
    if (current_ + 1 < words_.size()) {
      ++current_;
    } else {
      leftLast_ = true;  // a blank after the last word ends the text
    }
    return;
  }
  const uint8_t want = expected();
  // A key past the word's end is never right. The strike is logged even when the word already
  // holds 77 characters and the key is not added to it, so it still counts towards raw speed and
  // accuracy.
  strikes_.push_back({want, key, atMs, t.size() < w.size() && want == key});
  // Past the end of a word each key stands as an extra one; a word stays
  // within the width of the rows.
  if (t.size() < kTextWidth - 1) t += static_cast<char>(key);
}

// Changes only the standing text, not the strike log. Stepping back into the previous word removes
// none of its characters; the next call does that. A previous word that stands right is closed to
// correction.
void TestTyping::rubOut() {
  if (current_ >= words_.size() || leftLast_) return;
  if (!typed_[current_].empty()) {
    typed_[current_].pop_back();
  } else if (current_ > 0 && typed_[current_ - 1] != words_[current_ - 1]) {
    --current_;
  }
}

// Goes by length, not correctness: a last word "cat" typed as "cxt" ends the text as well.
bool TestTyping::allTyped() const {
  return !words_.empty() && current_ + 1 == words_.size() &&
         (leftLast_ || typed_[current_].size() >= words_[current_].size());
}

// Counts the characters of the text itself, not the keys typed, so extra keys don't shift it. For
// "the cat", word 1 starts at 4. The pace marker's position is measured on this same scale.
size_t TestTyping::offsetOf(size_t word) const {
  size_t at = 0;
  for (size_t i = 0; i < word && i < words_.size(); ++i) at += words_[i].size() + 1;
  return at;
}

// Turns times since the first key into gaps: strikes at 0, 180 and 400 ms come out as 0, 180 and
// 220.
std::vector<stats::KeyStrike> TestTyping::strikes() const {
  std::vector<stats::KeyStrike> out;
  out.reserve(strikes_.size());
  uint32_t before = 0;
  for (size_t i = 0; i < strikes_.size(); ++i) {
    const Strike& s = strikes_[i];
    out.push_back({charset::toCodePoint(s.expected), charset::toCodePoint(s.typed),
                   i == 0 ? 0u : s.atMs - before});
    before = s.atMs;
  }
  return out;
}

// Works from two sources: the standing text gives the character counts and net speed, the strike
// log gives raw speed, accuracy, consistency, chart and slowest keys. With no strikes or no time
// the speeds stay 0 instead of dividing by zero.
TestFigures TestTyping::figures(double seconds) const {
  TestFigures f;
  // The words left behind by their blank; the one being typed is not.
  const size_t left = leftLast_ ? current_ + 1 : current_;
  // Compares cell by cell up to the current word. "cat" typed as "cxts" and left by a blank gives
  // 3 correct (c, t and the blank), 1 incorrect and 1 extra; "c" and a blank gives 2 correct and 2
  // missed.
  for (size_t i = 0; i <= current_ && i < words_.size(); ++i) {
    const std::string& w = words_[i];
    const std::string& t = typed_[i];
    for (size_t k = 0; k < std::max(w.size(), t.size()); ++k) {
      if (k >= w.size()) {
        ++f.extra;
      } else if (k >= t.size()) {
        // Only a word left behind has missed characters; the one being
        // typed has not got there yet.
        if (i < left) ++f.missed;
      } else if (t[k] == w[k]) {
        ++f.correct;
      } else {
        ++f.incorrect;
      }
    }
    if (i < left) ++f.correct;  // the blank that left it
  }
  const double minutes = seconds / 60.0;
  size_t right = 0;
  for (const Strike& s : strikes_)
    if (s.right) ++right;
  if (minutes > 0) {
    // Five characters make a word: 150 correct ones in 30 seconds are 30 words in half a minute,
    // so 60 WPM.
    f.netWpm = f.correct / 5.0 / minutes;
    f.rawWpm = static_cast<double>(strikes_.size()) / 5.0 / minutes;
  }
  if (!strikes_.empty())
    f.accuracy = 100.0 * static_cast<double>(right) / static_cast<double>(strikes_.size());

  // The raw speed second by second: a second of no key counts as 0.
  const auto wholeSeconds = static_cast<size_t>(std::max(1.0, std::ceil(seconds - 1e-9)));
  // One count a second, with a part of a second having its own: 12.3 seconds make 13. A last
  // strike exactly at the end, such as 5000 ms in a 5 second test, would fall one past the array,
  // so it is put in the last second.
  std::vector<double> perSecond(wholeSeconds, 0);
  for (const Strike& s : strikes_)
    perSecond[std::min<size_t>(s.atMs / 1000, wholeSeconds - 1)] += 1;
  double mean = 0;
  for (const double n : perSecond) mean += n;
  mean /= static_cast<double>(wholeSeconds);
  if (mean > 0) {
    double variance = 0;
    for (const double n : perSecond) variance += (n - mean) * (n - mean);
    variance /= static_cast<double>(wholeSeconds);
    // One minus the standard deviation over the mean. Seconds of 4 and 6 keys have mean 5 and
    // deviation 1, which gives 80. A deviation above the mean would go negative and is held at 0.
    f.consistency = std::max(0.0, 100.0 * (1.0 - std::sqrt(variance) / mean));
  }

  // The smallest whole number of seconds a column that fits the test into 78 columns: 60 seconds
  // take 1 each, 120 seconds take 2 each and fill 60 columns.
  f.chartSeconds = checked::narrow<uint32_t>((wholeSeconds + kChartColumns - 1) / kChartColumns);
  const size_t columns = (wholeSeconds + f.chartSeconds - 1) / f.chartSeconds;
  f.chart.assign(columns, 0);
  for (size_t c = 0; c < columns; ++c) {
    const size_t from = c * f.chartSeconds;
    const size_t to = std::min(wholeSeconds, from + f.chartSeconds);
    double keys = 0;
    for (size_t s = from; s < to; ++s) keys += perSecond[s];
    // The last column may hold fewer seconds, the last of them a part.
    const double span = std::min(seconds, static_cast<double>(to)) - static_cast<double>(from);
    // Ten keys in a 2 second column make 60 WPM. A test of 0 seconds has one column with no span,
    // which stays 0.
    if (span > 0) f.chart[c] = keys / 5.0 * 60.0 / span;
  }

  // The slowest characters: the mean time of their right strikes, the
  // first strike, blanks and pauses left out.
  std::map<uint8_t, std::pair<uint64_t, uint32_t>> times;
  // The gap runs from the strike before, right or wrong, so the first strike has none. Blanks
  // after it are skipped as characters, yet they still start the gap of the next letter.
  for (size_t i = 1; i < strikes_.size(); ++i) {
    const Strike& s = strikes_[i];
    const uint32_t gap = s.atMs - strikes_[i - 1].atMs;
    if (!s.right || s.expected == ' ' || gap > stats::kPauseMs) continue;
    times[s.expected].first += gap;
    ++times[s.expected].second;
  }
  // An entry exists only after a gap was added to it, so its count is at least 1 and the division
  // holds.
  for (const auto& [c, t] : times)
    f.slowest.emplace_back(charset::toCodePoint(c), static_cast<uint32_t>(t.first / t.second));
  std::stable_sort(f.slowest.begin(), f.slowest.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (f.slowest.size() > 3) f.slowest.resize(3);
  return f;
}

// No value means the test runs without a pace marker, which is also the result when the book has
// no earlier test to go by.
std::optional<double> paceOf(const PaceSetting& pace, const stats::TestBook& book,
                             const stats::TestKind& kind) {
  switch (pace.kind) {
    case PaceSetting::Kind::off:
      return std::nullopt;
    case PaceSetting::Kind::wpm:
      return static_cast<double>(pace.wpm);
    case PaceSetting::Kind::best:
      return book.bestNetWpm(kind);
    case PaceSetting::Kind::last: {
      const std::vector<double> last = book.recentNetWpm(kind, 1);
      if (last.empty()) return std::nullopt;
      return last.front();
    }
    case PaceSetting::Kind::average: {
      const std::vector<double> recent = book.recentNetWpm(kind, 10);
      if (recent.empty()) return std::nullopt;
      double sum = 0;
      for (const double v : recent) sum += v;
      // Divides by the number of speeds found, so fewer than ten earlier tests still give a true
      // mean.
      return sum / static_cast<double>(recent.size());
    }
  }
  return std::nullopt;
}

// The book is held by reference and must outlive this object. The text source keeps its state
// across restarts, so a new test goes on from where the last one stopped drawing words.
SpeedTest::SpeedTest(stats::TestBook& book, stats::TestKind kind, TestText text, PaceSetting pace,
                     TestRules rules)
    : book_(book),
      kind_(std::move(kind)),
      text_(std::move(text)),
      pace_(pace),
      rules_(std::move(rules)) {}

void SpeedTest::run() {
  for (;;) {
    const Ended ended = testOnce();
    if (ended != Ended::again || rules_.handIn) return;
  }
}

// Tops the words up. A timed test keeps `ahead` words past the current one; a test by word count
// asks for its whole length and never goes beyond it. The early return also keeps the unsigned
// subtraction below from wrapping.
void SpeedTest::fillWords(TestTyping& typing, size_t ahead) {
  size_t wanted = typing.currentWord() + ahead;
  if (kind_.unit == stats::TestKind::Unit::words) wanted = kind_.length;
  if (typing.wordCount() >= wanted || textEnded_) return;
  const std::vector<std::string> more = text_(wanted - typing.wordCount());
  // A short answer is final: the source isn't asked again during this test, and a timed test may
  // now end early.
  if (more.size() < wanted - typing.wordCount()) textEnded_ = true;
  typing.addWords(more);
}

void SpeedTest::drawScreen() {
  clearScreen();
  setColor(color::yellow);
  gotoXY(2, 2);
  putText(rules_.title);
  setColor(color::lightBlue);
  drawBox(1, 1, 80, 24);
  setColor(color::lightGrey);
  gotoXY(8, 22);
  putText(rules_.hint);
  speech::say(rules_.title + ". " +
                  (rules_.kindSaid.empty() ? stats::kindText(kind_) : rules_.kindSaid) + ". " +
                  rules_.hint,
              speech::Cut::yes);
  board_.drawKeys();
  palms_.drawFingers();
}

void SpeedTest::drawCounter(const TestTyping& typing, int64_t leftMs) {
  std::string text;
  if (kind_.unit == stats::TestKind::Unit::seconds) {
    text = clockText(leftMs);
  } else {
    text = std::to_string(typing.currentWord()) + "/" + std::to_string(kind_.length);
  }
  // From column 74; a longer count ends at the frame.
  const int x = std::min(kCounterX, kCounterEnd + 1 - checked::narrow<int>(text.size()));
  // The counter also changes on timer ticks, when the text isn't redrawn, so the cursor has to
  // return to the typing position. "100/1000" has 8 characters and starts at column 72 to end at
  // 79.
  const CursorGuard keep(CursorGuard::cursorAndAttribute);
  setColor(color::yellow);
  gotoXY(std::min(x, kCounterX), kCounterY);
  putText(std::string(checked::narrow<size_t>(kCounterX - std::min(x, kCounterX)), ' '));
  gotoXY(x, kCounterY);
  putText(text + std::string(checked::narrow<size_t>(kCounterEnd + 1 - x) - text.size(), ' '));
}

// Lays out all words afresh on each call, since extra keys widen a word and may push later ones to
// another row. Then it draws the four rows in view and leaves the cursor at the next key's cell.
void SpeedTest::drawText(const TestTyping& typing, std::optional<size_t> paceAt) {
  // Each word takes the cells of its characters or of what was typed in
  // it, whichever is longer, and a blank; a row holds what fits in 78.
  struct Placed {
    size_t row, column;
  };
  std::vector<Placed> placed;
  placed.reserve(typing.wordCount());
  size_t row = 0, column = 0;
  for (size_t i = 0; i < typing.wordCount(); ++i) {
    const size_t width = std::max(typing.word(i).size(), typing.typed(i).size());
    // The blank after a word needn't fit: at column 74 a word of 4 stays, one of 5 moves down. The
    // check for column 0 keeps an overlong word from leaving an empty row before it.
    if (column > 0 && column + width > kTextWidth) {
      ++row;
      column = 0;
    }
    placed.push_back({row, column});
    column += width + 1;
  }
  const size_t current = typing.currentWord();
  const size_t currentRow = placed.empty() ? 0 : placed[current].row;
  // The row being typed is the second, once the first is done: the text
  // scrolls a row at a time.
  const size_t top = currentRow > 0 ? currentRow - 1 : 0;
  // Each row is said as the typing comes to it.
  if (speech::on() && spokenRow_ != currentRow) {
    // testOnce clears spokenRow_, so an empty value marks the first row of a test, which is said
    // after the title.
    const bool afterTitle = !spokenRow_;
    spokenRow_ = currentRow;
    std::string words;
    // Starts at the current word, so stepping back to an earlier row says only what is left from
    // there.
    for (size_t i = current; i < typing.wordCount() && placed[i].row == currentRow; ++i)
      words += (words.empty() ? "" : " ") + typing.word(i);
    sayLine(words, afterTitle);
  }
  for (int r = 0; r < kTextRows; ++r) clearLine(kTextLeft, checked::narrow<int16_t>(kTextTop + r));
  int cursorX = kTextLeft, cursorY = kTextTop;
  for (size_t i = 0; i < typing.wordCount(); ++i) {
    if (placed[i].row < top) continue;
    if (placed[i].row >= top + kTextRows) break;
    const int y = kTextTop + checked::narrow<int>(placed[i].row - top);
    const int x0 = kTextLeft + checked::narrow<int>(placed[i].column);
    const std::string& w = typing.word(i);
    const std::string& t = typing.typed(i);
    const size_t offset = typing.offsetOf(i);
    // The marker's cell in this word: one of its characters, or its blank
    // (after any extra keys).
    std::optional<size_t> paceCell;
    if (paceAt && *paceAt >= offset && *paceAt < offset + w.size()) paceCell = *paceAt - offset;
    // For "cat" typed as "catss" the blank stands in cell 5, not 3. The marker has to follow it
    // there, or it would sit on an extra key.
    if (paceAt && *paceAt == offset + w.size()) paceCell = std::max(w.size(), t.size());
    for (size_t k = 0; k <= std::max(w.size(), t.size()); ++k) {
      const bool blank = k == std::max(w.size(), t.size());
      uint8_t ch = ' ';
      uint8_t attribute = 0;
      bool plainColour = true;
      int colour = color::lightGrey;
      if (blank) {
        // The blank after a row's last word would be the frame's cell.
        if (placed[i].column + k >= kTextWidth) break;
        ch = ' ';
      } else if (k < t.size()) {
        ch = static_cast<uint8_t>(t[k]);
        if (k < w.size() && t[k] == w[k]) {
          colour = color::white;
        } else {
          plainColour = false;
          attribute = kWrongCell;
        }
      } else {
        ch = static_cast<uint8_t>(w[k]);
        if (i < current) {
          plainColour = false;  // left behind: missed
          attribute = kWrongCell;
        }
      }
      // Comes last so that the marker wins over the colours chosen above.
      if (paceCell == k) {
        plainColour = false;
        attribute = kPaceAttribute;
      }
      gotoXY(x0 + checked::narrow<int>(k), y);
      if (plainColour) {
        setColor(colour);
        putChar(ch);
      } else {
        const uint8_t saved = currentAttribute();
        setAttribute(attribute);
        putChar(ch);
        setAttribute(saved);
      }
    }
    if (i == current) {
      cursorX = x0 + checked::narrow<int>(t.size());
      cursorY = y;
    }
  }
  gotoXY(cursorX, cursorY);
}

// Runs one test: waits for the first key, then loops between keys and deadlines until the time,
// the text or the typist ends it. Leaving by Esc or Tab outside hand-in rules returns at once and
// records nothing.
SpeedTest::Ended SpeedTest::testOnce() {
  drawScreen();
  spokenRow_.reset();
  textEnded_ = false;
  TestTyping typing({});
  fillWords(typing, kWordsAhead);
  // Without a word there is nothing to type, so this leaves as Esc does and nothing is recorded,
  // even under hand-in rules.
  if (typing.wordCount() == 0) return Ended::escaped;
  const bool timed = kind_.unit == stats::TestKind::Unit::seconds;
  const int64_t lengthMs = static_cast<int64_t>(kind_.length) * 1000;
  const std::optional<double> paceWpm =
      console::screenReader() ? std::nullopt : paceOf(pace_, book_, kind_);
  const double paceSpeed = paceWpm.value_or(0);
  PracticeTiming timing(watch_, lastSeconds_, modeSeconds_);

  bool started = false;
  int64_t startMs = 0, lastKeyMs = 0;
  int64_t nextSayMs = TypingTick::kNever;
  std::optional<size_t> paceAt;
  int64_t paceDueMs = TypingTick::kNever;
  // Both helpers read startMs by reference, so they give useful times only once the first key has
  // set it.
  const auto paceAtTime = [&](int64_t nowMs) { return paceCharacters(paceSpeed, nowMs - startMs); };
  const auto paceNextMove = [&](int64_t nowMs) { return nextPaceMs(paceSpeed, startMs, nowMs); };

  drawCounter(typing, lengthMs);
  drawText(typing, paceWpm ? std::optional<size_t>(0) : std::nullopt);
  if (paceWpm) paceAt = 0;
  // The seconds a test ended by its text counts: to its last key.
  const auto typedSeconds = [&] {
    return started ? static_cast<double>(lastKeyMs - startMs) / 1000.0 : 0.0;
  };
  // One handed in counts the time until then: its speed is that of the
  // time taken, however the time after the last key was spent.
  const auto handedInSeconds = [&] {
    if (!started) return 0.0;
    const int64_t gone = std::min(millisOf(clockNow()) - startMs, lengthMs);
    return static_cast<double>(std::max<int64_t>(gone, 0)) / 1000.0;
  };
  int16_t key = 0;
  bool endedEarly = false;
  // Negative means not handed in. 0 can't serve for that, as a test handed in before its first key
  // counts 0 seconds.
  double handedIn = -1;  // the seconds of a test handed in, once it is
  try {
    for (;;) {
      if (!console::screenReader()) {
        palms_.showFinger(typing.expected());
        board_.moveLight(typing.expected());
      }
      // Before the first key there is no deadline, so the read below waits as long as it takes.
      // Afterwards it wakes for the earliest of test end, counter, pace marker and speech.
      int64_t due = TypingTick::kNever;
      if (started) {
        if (timed) due = std::min(due, startMs + lengthMs);
        if (timed) {
          // The counter changes at each whole second left.
          const int64_t gone = millisOf(clockNow()) - startMs;
          // With 2300 ms gone the next change is due at 3000 ms from the start.
          due = std::min(due, startMs + (gone / 1000 + 1) * 1000);
        }
        due = std::min({due, paceDueMs, nextSayMs});
      }
      bool got = true;
      if (due == TypingTick::kNever) {
        readKey(key);
      } else {
        got = readKeyUntil(key, due);
      }
      const int64_t now = millisOf(clockNow());
      // Checked before the key is looked at: a key that arrives at or after the end is dropped and
      // can't add to the score.
      if (started && timed && now >= startMs + lengthMs) {
        drawCounter(typing, 0);
        break;
      }
      if (!got) {
        if (timed) drawCounter(typing, startMs + lengthMs - now);
        if (now >= nextSayMs) {
          // Rounds to the nearest second, so waking a little late still says the round figure:
          // 19990 ms left is said as 20.
          const int64_t left = (startMs + lengthMs - now + 500) / 1000;
          if (left >= 120 && left % 60 == 0) {
            speech::say(speech::phrase("{} minutes left", std::to_string(left / 60)));
          } else {
            speech::say(speech::phrase("{} seconds left", std::to_string(left)));
          }
          nextSayMs += rules_.sayLeftEveryMs;
        }
        if (paceWpm && now >= paceDueMs) {
          paceAt = paceAtTime(now);
          paceDueMs = paceNextMove(now);
          drawText(typing, paceAt);
        }
        continue;
      }
      if (key == keycode::esc) {
        if (!rules_.handIn) return Ended::escaped;
        handedIn = handedInSeconds();
        break;
      }
      if (key == keycode::tab) {
        if (!rules_.tabRestarts) continue;
        return Ended::again;
      }
      if (key == keycode::backspace) {
        typing.rubOut();
      } else if (key >= keycode::space && key <= 255) {
        // A blank doesn't start the clock, as it can't begin a word. The first real key both
        // starts the clock and is struck at 0 ms or just after.
        if (!started && key != keycode::space) {
          started = true;
          timing.start();
          startMs = millisOf(clockNow());
          // Sets the first announcement so that the later ones fall on multiples counted from the
          // end. With 25 seconds and one each 10, it comes 5 seconds in, at 20 left. The "- 1"
          // keeps a 60 second test from announcing 60 at its start; the first is 50.
          if (timed && speech::on() && lengthMs > rules_.sayLeftEveryMs)
            nextSayMs = startMs + lengthMs -
                        rules_.sayLeftEveryMs * ((lengthMs - 1) / rules_.sayLeftEveryMs);
          if (paceWpm) paceDueMs = paceNextMove(startMs);
        }
        if (started) {
          lastKeyMs = millisOf(clockNow());
          typing.strike(static_cast<uint8_t>(key), static_cast<uint32_t>(lastKeyMs - startMs));
        }
      } else {
        continue;
      }
      // Comes before the end check, as it may set textEnded_, and before the drawing, so that new
      // words show at once.
      fillWords(typing, kWordsAhead);
      if (!timed) drawCounter(typing, 0);
      drawText(typing, paceAt);
      // A timed test ends early only when its text has no more words.
      if (started && typing.allTyped() && (!timed || textEnded_)) {
        endedEarly = timed;
        break;
      }
    }
  } catch (const Interrupted&) {
    // The typed text is recorded before the interrupt travels on, as it would be lost with this
    // frame. No results are shown.
    if (rules_.handIn) {
      timing.stop();
      TestFigures figures;
      keep(typing, handedInSeconds(), figures);
    }
    throw;
  }
  timing.stop();
  // A timed test that ran out counts its full length, including idle time after the last key; one
  // ended by its text counts up to the last key. Handing in overrides both.
  double seconds = timed && !endedEarly ? static_cast<double>(kind_.length) : typedSeconds();
  if (handedIn >= 0) seconds = handedIn;
  TestFigures figures;
  // Read before keep() records this test, otherwise the test would be compared with itself and
  // could never beat the best.
  const std::optional<double> bestBefore = rules_.raceBest ? book_.bestNetWpm(kind_) : std::nullopt;
  const stats::TestRecord test = keep(typing, seconds, figures);
  return showResults(test, figures, bestBefore) ? Ended::again : Ended::finished;
}

// Fills `figures` for the results screen as well as returning the record, because the chart and
// the slowest keys aren't copied into the record.
stats::TestRecord SpeedTest::keep(const TestTyping& typing, double seconds, TestFigures& figures) {
  figures = typing.figures(seconds);
  stats::TestRecord test;
  test.whenUtc = calendarSeconds();
  test.kind = kind_;
  test.seconds = seconds;
  test.netWpm = figures.netWpm;
  test.rawWpm = figures.rawWpm;
  test.accuracy = figures.accuracy;
  test.consistency = figures.consistency;
  test.correct = figures.correct;
  test.incorrect = figures.incorrect;
  test.extra = figures.extra;
  test.missed = figures.missed;
  test.strikes = typing.strikes();
  book_.recordTest(test);
  return test;
}

// Draws and says the results, then waits for a key. Returns true only for Tab outside hand-in
// rules, which asks for another test.
bool SpeedTest::showResults(const stats::TestRecord& test, const TestFigures& f,
                            std::optional<double> bestBefore) {
  board_.moveLight(keycode::space);
  palms_.dropFinger();
  clearScreen();
  setColor(color::yellow);
  gotoXY(2, 2);
  const std::string resultsTitle = joined({rules_.title, " ", kResultsTitle});
  putText(resultsTitle);
  setColor(color::lightBlue);
  drawBox(1, 1, 80, 24);

  const std::string speeds =
      joined({"Net ", wholeText(f.netWpm), " WPM   Raw ", wholeText(f.rawWpm), " WPM   Accuracy ",
              wholeText(f.accuracy), "%   Consistency ", wholeText(f.consistency), "%"});
  const std::string characters = joined(
      {"Characters: ", std::to_string(f.correct), " correct, ", std::to_string(f.incorrect),
       " incorrect, ", std::to_string(f.extra), " extra, ", std::to_string(f.missed), " missed"});
  std::string slowest = "Slowest keys:";
  for (const auto& [c, ms] : f.slowest) {
    slowest += "  ";
    const std::optional<uint8_t> code = charset::fromCodePoint(c);
    slowest += code ? std::string(1, static_cast<char>(*code)) : std::string("?");
    slowest += joined({" ", std::to_string(ms), " ms"});
  }
  // The first test of a kind has nothing to beat and isn't called a new best. The comparison uses
  // the full values, so 60.7 beats 60.2 though both show as 60.
  const bool beaten = bestBefore && f.netWpm > *bestBefore;
  std::string best = joined({"Best for ", stats::kindText(test.kind), ": "});
  if (!bestBefore) {
    best += "this is the first";
  } else {
    best += wholeText(std::max(*bestBefore, f.netWpm)) + " WPM";
  }
  setColor(color::white);
  gotoXY(3, 4);
  putText(speeds);
  setColor(color::lightGrey);
  gotoXY(3, 5);
  putText(kAccuracyNote);
  gotoXY(3, 6);
  putText(characters);
  gotoXY(3, 7);
  putText(slowest);
  if (rules_.raceBest) {
    gotoXY(3, 8);
    putText(best);
    if (beaten) {
      setColor(color::yellow);
      putText("   ");
      putText(kNewBest);
    }
  }
  // A default note is settled, so without a resultNote function the waiting loop below is skipped
  // and never calls an empty function.
  TestRules::Note note;
  if (rules_.resultNote) note = rules_.resultNote();
  const auto drawNote = [&] {
    const CursorGuard keepCursor(CursorGuard::cursorAndAttribute);
    clearLine(3, kNoteY);
    setColor(color::white);
    gotoXY(3, kNoteY);
    // Within the frame, however long the server's words.
    putText(note.text.size() > kNoteWidth ? note.text.substr(0, kNoteWidth - 1) + "~" : note.text);
  };
  drawNote();

  // The chart: one column a stretch, as high as its speed against the
  // fastest, in cells of the frame.
  double top = 0;
  for (const double v : f.chart) top = std::max(top, v);
  if (top > 0) {
    setColor(color::lightCyan);
    for (size_t c = 0; c < f.chart.size(); ++c) {
      // Heights are rounded: against a top of 100 WPM, 50 gives 4.5 and so 5 cells, while 5 gives
      // 0.45 and no cell.
      const auto height =
          static_cast<int>(std::lround(f.chart[c] / top * static_cast<double>(kChartRows)));
      for (int h = 0; h < height; ++h) {
        // Builds each column upwards from row 19, the last row of the chart.
        gotoXY(2 + checked::narrow<int>(c), kChartTop + kChartRows - 1 - h);
        putChar(219);  // a full block
      }
    }
  }
  setColor(color::lightGrey);
  gotoXY(3, kChartTop + kChartRows);
  putText(joined({"Raw speed, a column every ", std::to_string(f.chartSeconds), " s; top ",
                  wholeText(top), " WPM"}));
  gotoXY(8, 22);
  putText(rules_.handIn ? kHandedInHint : kResultsHint);
  std::string said = joined({resultsTitle, ". ", speeds, ". ", characters});
  if (rules_.raceBest) said += joined({". ", best, beaten ? joined({". ", kNewBest}) : ""});
  if (!note.text.empty()) said += joined({". ", note.text});
  speech::say(said, speech::Cut::yes);
  int16_t key = 0;
  // A note that may change is looked at again while the results wait.
  while (!note.settled) {
    // A key ends the wait at once and stays in `key`; otherwise the note is asked for again after
    // each interval and redrawn only when its text changed.
    if (readKeyUntil(key, millisOf(clockNow()) + SpeedTest::kNoteLookMs)) break;
    const std::string before = note.text;
    note = rules_.resultNote();
    if (note.text != before) {
      drawNote();
      speech::say(note.text);
    }
  }
  // If the loop was left by a key, the note is still unsettled and that key is the answer. Reading
  // again here would demand a second one.
  if (note.settled) readKey(key);
  return !rules_.handIn && key == keycode::tab;
}
