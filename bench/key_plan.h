#pragma once
// What the benchmark types, the same for the real program in a terminal and
// for the tutor on the scripted backend: the fixture files it types from and
// the fixed list of keys, each with the text that must be on the screen once
// the tutor has answered it (so that a broken walk through the menus is
// caught instead of measured).

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Step {
  enum Kind {
    Key,     // one key
    Idle,    // no key for idleSeconds; the CPU the program uses is measured
    Memory,  // the program's peak resident memory is read here
  } kind = Key;
  uint8_t code = 0;
  std::string mode;     // start, menu, sentence, letter, text, course, leave
  bool typing = false;  // typed into a sample line (right, wrong or Backspace)
  std::string expect;   // must be on the screen once the key has been answered
  std::string idleName;
  int idleSeconds = 0;
};

// Every line of the sample file; sentence and text practice can only show
// this one, whichever line they choose.
extern const std::string kSampleLine;
// The first line of the course file, the one course practice shows.
extern const std::string kCourseLine;
constexpr int kFileLines = 1600;

struct Fixture {
  std::string dir;  // the temporary directory holding the files
  // The names as the tutor is given them, relative to dir.
  std::vector<std::string> arguments() const;
};

// Writes the sample text, the course, a copy of the keyboard template and a
// record with the course at its first line into a new temporary directory.
Fixture writeFixture(const std::string& templatePath);
// Puts the record back as it was written (a run leaves its own record).
void resetRecord(const Fixture& f);
void removeFixture(const Fixture& f);

std::vector<Step> buildPlan(int idleSeconds);

}  // namespace bench
