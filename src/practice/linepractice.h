#pragma once
// The common core of the letter, sentence and course modes: typing one
// sample line with the key and finger to use shown, and scoring it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "console/stopwatch.h"
#include "keyboard/keyboard.h"
#include "keyboard/palms.h"
#include "practice/pace.h"
#include "practice/typing.h"

class linePractice {
 public:
  // Results of typeLine.
  static constexpr int16_t lineDone = 0;     // every position typed
  static constexpr int16_t lineEscaped = 1;  // Esc before the end
  static constexpr int16_t lineSkipped = 2;  // Enter before the end
  static constexpr int16_t lineOverrun = 3;  // empty line, printable key

  // The most characters a sample line holds; typeLine types no more.
  static constexpr size_t kSampleLimit = sampleStore::kMaxLength;

  linePractice();

  // In slot order.
  virtual void run();
  virtual void showTitle() = 0;
  virtual int16_t nextSample() = 0;
  virtual int16_t typeLine();

  virtual ~linePractice() = default;

  // The mode's name in the statistics: "letter", "sentence", "course", "drill".
  virtual std::string_view statsMode() const { return {}; }
  // The course line the sample is, for the statistics; 0 outside the course.
  virtual int statsCourseLine() const { return 0; }

  void showSample();
  void showScore();
  // A pace marker on the sample line at the speed given for the mode (none
  // by default, and none for a screen reader).
  void setPace(LinePace pace) { pace_ = std::move(pace); }
  // Whole seconds practised in this mode since it was built; only grows.
  uint32_t practiceSeconds() const { return modeSeconds; }

 protected:
  // The mode's title in yellow at the title place, inside a light blue frame.
  void drawTitle(std::string_view title);
  // One line as every mode types it: typeLine, then no key or finger left
  // lit, and after a completed line one more key and the score.
  int16_t practiseLine();
  // The mode's screen before its first line: the title and frame, the hint
  // in light grey on the prompt row from hintX, the keyboard, the finger bars.
  void drawScreen(std::string_view hint, int16_t hintX);
  // Line after line until one is left with Esc.
  void practiseUntilEscape();
  // typeLine's work on the sample, with positions given (see
  // TypingStep::typeLine) and the words said for the line.
  int16_t typeSample(std::u32string_view given, std::string_view spoken);

  std::string sample;  // at most 78 characters
  keyboard board{2, 10};
  bipalm palms{2, 20, 79, 20};
  stopwatch watch;
  int16_t titleX = 2, titleY = 2;
  int16_t sampleX = 2, sampleY = 8;
  int16_t typeX = 2, typeY = 9;
  int16_t scoreX = 7, scoreY = 21;
  int16_t promptX = 8, promptY = 22;
  double lastSeconds = 0.01;
  // The title was just said: the next line to type follows it rather than
  // cutting it off.
  bool titleSaid = false;
  uint32_t modeSeconds = 0;
  std::array<int16_t, 100> marks{};
  uint32_t errors = 0;
  uint32_t keys = 0;
  uint32_t words = 0;

 private:
  TypingStep step{&board, &palms};
  LinePace pace_;
};
