#pragma once
// The speed test: a stream of words typed against the clock (or to a count
// of words), scored as the timed tests of the web are, and raced against
// the person's own best.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "console/stopwatch.h"
#include "keyboard/keyboard.h"
#include "keyboard/palms.h"
#include "practice/pace.h"
#include "stats/speedtests.h"

// Where a test's text comes from: called with how many more words are
// wanted, it gives them (fewer, or none, when it has no more). The words are
// in the tutor's character set, without blanks.
using TestText = std::function<std::vector<std::string>(size_t wanted)>;

// Words drawn at random (the practice's random numbers) from the `common`
// commonest words of the lines, punctuation at their ends taken off.
TestText commonWordsText(const std::vector<std::string>& lines, size_t common = 200);
// The lines' words in order, from a random line on, round to the first line
// after the last.
TestText sampleLinesText(const std::vector<std::string>& lines);
// The lines' words in order from the first line, once.
TestText linesOnceText(const std::vector<std::string>& lines);

// The figures of a finished test.
struct TestFigures {
  double netWpm = 0;       // correct characters / 5 a minute
  double rawWpm = 0;       // every character struck / 5 a minute
  double accuracy = 0;     // strikes right when struck, corrected ones wrong
  double consistency = 0;  // 100 * (1 - variation of the speed second by second), >= 0
  uint32_t correct = 0;    // characters standing right at the end, blanks between words too
  uint32_t incorrect = 0;  // characters standing wrong
  uint32_t extra = 0;      // characters typed past a word's end
  uint32_t missed = 0;     // characters of a word left by its blank
  // Raw speed of each stretch of the chart (one a column).
  std::vector<double> chart;
  uint32_t chartSeconds = 1;  // the seconds of one column
  // The three slowest characters (by the mean time of their right strikes).
  std::vector<std::pair<char32_t, uint32_t>> slowest;
};

// The typing of one test, without the screen: the words, what stands typed
// in each, and every strike with its time since the first.
class TestTyping {
 public:
  explicit TestTyping(std::vector<std::string> words);
  void addWords(const std::vector<std::string>& more);

  // A printable key (a blank moves to the next word when the word holds a
  // key), at `atMs` since the test's first key.
  void strike(uint8_t key, uint32_t atMs);
  // Rubs out the last key of the word; in an empty word goes back into the
  // word before while that is not right.
  void rubOut();

  // The last word stands typed to its end, or was left by a blank.
  bool allTyped() const;
  size_t wordCount() const { return words_.size(); }
  size_t currentWord() const { return current_; }
  const std::string& word(size_t i) const { return words_[i]; }
  const std::string& typed(size_t i) const { return typed_[i]; }
  // The character the next key should be (a blank after a word typed to its end).
  uint8_t expected() const;
  // The characters of the text before word i, its blanks included.
  size_t offsetOf(size_t word) const;

  // The figures over `seconds` of typing.
  TestFigures figures(double seconds) const;
  std::vector<stats::KeyStrike> strikes() const;

 private:
  struct Strike {
    uint8_t expected;
    uint8_t typed;
    uint32_t atMs;
    bool right;
  };
  std::vector<std::string> words_;
  std::vector<std::string> typed_;
  std::vector<Strike> strikes_;
  size_t current_ = 0;
  bool leftLast_ = false;  // the last word left by a blank
};

// The speed a setting gives against the figures kept, none when it has none.
std::optional<double> paceOf(const PaceSetting& pace, const stats::TestBook& book,
                             const stats::TestKind& kind);

// How a test is taken. The speed test's own rules by default; an exam's
// are one attempt on a text of its own: no new text on Tab, no race
// against a best, and leaving it (Esc, an interrupt) hands in what stands
// typed.
struct TestRules {
  std::string title = "Speed Test";
  std::string hint = "Esc leaves, Tab starts again with new text";
  // What speech says of the test after the title; empty: its kind.
  std::string kindSaid;
  bool tabRestarts = true;
  bool handIn = false;
  bool raceBest = true;
  // Speech says the time left this often (from the end), the minutes
  // rather than the seconds from a minute on.
  int64_t sayLeftEveryMs = 10000;
  // A line under the results (what became of them), asked again every
  // kNoteLookMs while `settled` is false, and drawn and said when it changes.
  struct Note {
    std::string text;
    bool settled = true;
  };
  std::function<Note()> resultNote;
};

class SpeedTest {
 public:
  // How often a result's note that may still change is looked at.
  static constexpr int64_t kNoteLookMs = 200;

  SpeedTest(stats::TestBook& book, stats::TestKind kind, TestText text, PaceSetting pace = {},
            TestRules rules = {});
  // Tests, each followed by its results, until the person leaves one with
  // Esc, or its results with any key but Tab. Under hand-in rules one test,
  // ended by its time, its text or the person, and kept whichever it was;
  // an interrupt keeps it too before it goes on.
  void run();
  uint32_t practiceSeconds() const { return modeSeconds_; }

 private:
  enum class Ended { finished, escaped, again };
  Ended testOnce();
  bool showResults(const stats::TestRecord& test, const TestFigures& figures,
                   std::optional<double> bestBefore);
  void fillWords(TestTyping& typing, size_t ahead);
  stats::TestRecord keep(const TestTyping& typing, double seconds, TestFigures& figures);
  void drawScreen();
  void drawText(const TestTyping& typing, std::optional<size_t> paceAt);
  void drawCounter(const TestTyping& typing, int64_t leftMs);

  stats::TestBook& book_;
  stats::TestKind kind_;
  TestText text_;
  PaceSetting pace_;
  TestRules rules_;
  bool textEnded_ = false;  // the text gave fewer words than asked
  keyboard board_{2, 10};
  bipalm palms_{2, 20, 79, 20};
  stopwatch watch_;
  std::optional<size_t> spokenRow_;  // the row of the text last said
  double lastSeconds_ = 0;
  uint32_t modeSeconds_ = 0;
};
