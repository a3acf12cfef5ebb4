#pragma once
// The practice modes of the main menu.

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "console/stopwatch.h"
#include "practice/codelines.h"
#include "practice/linepractice.h"
#include "practice/prompts.h"
#include "practice/samples.h"
#include "practice/typing.h"

class letterPractice : public linePractice {
 public:
  letterPractice() = default;
  void run() override;
  void showTitle() override;
  int16_t nextSample() override;
  std::string_view statsMode() const override { return "letter"; }

 private:
  std::string letters;  // at most 35 characters
};

class sentencePractice : public linePractice {
 public:
  explicit sentencePractice(std::istream& source) : store(source) {}
  void run() override;
  void showTitle() override;
  int16_t nextSample() override;
  std::string_view statsMode() const override { return "sentence"; }
  // Gives 0 when the file yields no line; once the lines are read, further calls return 1 without
  // touching the stream.
  int16_t loadSamples() { return store.loadSamples(); }
  void setSource(std::istream& source) { store.setSource(source); }

 private:
  sampleStore store;
};

class coursePractice : public linePractice {
 public:
  coursePractice(std::istream& source, int16_t position) : store(source), courseLine(position) {}
  void run() override;
  void showTitle() override;
  int16_t nextSample() override;
  std::string_view statsMode() const override { return "course"; }
  int statsCourseLine() const override { return courseLine; }
  int16_t loadSamples() { return store.loadSamples(); }
  // Leaves courseLine as it was, so the position carries over to the new source.
  void setSource(std::istream& source) { store.setSource(source); }
  int16_t currentLine() const { return courseLine; }

 private:
  sampleStore store;
  int16_t courseLine;
};

// The lines of a program, one at a time in file order, the rows before it
// dim above it; its indentation, and what the keyboard cannot type, typed
// for the person (see CodeText).
class codePractice : public linePractice {
 public:
  // The code outlives the mode.
  explicit codePractice(const CodeText& code) : code_(code) {}
  void run() override;
  void showTitle() override;
  // The next row with something to type, round to the first after the
  // last; the row left with Esc again. 0 when no row has.
  int16_t nextSample() override;
  int16_t typeLine() override;
  std::string_view statsMode() const override { return "code"; }

 private:
  // The sample and the given positions of a row; false when it leaves
  // nothing to type.
  bool prepare(const CodeRow& row);
  // The file and line, the rows before the one to type, and that one.
  void showCode();

  const CodeText& code_;
  size_t file_ = 0, row_ = 0;
  bool advance_ = false;  // the row in hand was typed or skipped
  std::u32string given_;  // beside sample (see TypingStep::typeLine)
};

class textPractice {
 public:
  explicit textPractice(std::istream& source) : store(source) {}
  void run();
  int16_t loadSamples() { return store.loadSamples(); }
  void setSource(std::istream& source) { store.setSource(source); }
  uint32_t practiceSeconds() const { return modeSeconds; }

 private:
  void chooseBlock(int16_t n);
  void nextPage();
  void showPage();
  void showScore();

  int16_t pageX = 3, pageY = 2;
  int16_t scoreX = 9, scoreY = 14;
  int16_t typeX = 3, typeY = 15;
  sampleStore store;
  stopwatch watch;
  double lastSeconds = 0.02;
  uint32_t modeSeconds = 0;
  // Loading after setSource clears the store's lines, so pointers taken before that are no longer
  // valid and must be chosen anew.
  std::vector<const std::string*> block;  // into the store's lines
  std::vector<const std::string*> page;   // at most 10
  // Has no keyboard or finger bars to drive, unlike the step in linePractice, which is given both.
  TypingStep step{nullptr, nullptr};
  uint32_t position = 0;
  uint32_t errors = 0;
  uint32_t keys = 0;
  uint32_t words = 0;
};
