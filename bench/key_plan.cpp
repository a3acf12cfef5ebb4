#include "key_plan.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace bench {

const std::string kSampleLine = "Pack my box with five dozen liquor jugs, then type it again.";
const std::string kCourseLine = "Just keep examining every low bid quoted for zinc etchings.";

namespace {

constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kBackspace = 8;

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

class planBuilder {
 public:
  explicit planBuilder(std::vector<Step>& steps) : steps_(steps) {}

  void key(uint8_t code, const std::string& mode, const std::string& expect = {}) {
    Step s;
    s.code = code;
    s.mode = mode;
    s.expect = expect;
    steps_.push_back(s);
  }

  // Types text[from, to) as a person would: at each position in wrongAt a
  // wrong key first, taken back with Backspace, then the right one.
  void type(const std::string& mode, const std::string& text, size_t from, size_t to,
            const std::set<size_t>& wrongAt) {
    for (size_t i = from; i < to && i < text.size(); ++i) {
      if (wrongAt.count(i) != 0) {
        typed(mode, text[i] == 'x' ? 'z' : 'x');
        typed(mode, kBackspace);
      }
      typed(mode, static_cast<uint8_t>(text[i]));
    }
  }

  void typed(const std::string& mode, uint8_t code) {
    Step s;
    s.code = code;
    s.mode = mode;
    s.typing = true;
    steps_.push_back(s);
  }

  void idle(const std::string& name, int seconds) {
    Step s;
    s.kind = Step::Idle;
    s.idleName = name;
    s.idleSeconds = seconds;
    steps_.push_back(s);
  }

  void memory() {
    Step s;
    s.kind = Step::Memory;
    steps_.push_back(s);
  }

 private:
  std::vector<Step>& steps_;
};

std::string firstWords(const std::string& line, size_t n) { return line.substr(0, n); }

}  // namespace

std::vector<std::string> Fixture::arguments() const {
  return {"sample.txt", "course.txt", "uk.key", "bench.rec", "color"};
}

Fixture writeFixture(const std::string& templatePath) {
  std::string pattern = (std::filesystem::temp_directory_path() / "morvane-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary directory");
  Fixture f{pattern};

  std::string sample;
  for (int i = 0; i < kFileLines; ++i) sample += kSampleLine + "\n";
  writeFile(f.dir + "/sample.txt", sample);

  // A course of different lines, as a real one is; only the first is typed.
  std::string course = kCourseLine + "\n";
  for (int i = 2; i <= kFileLines; ++i) {
    course +=
        "Course line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog.\n";
  }
  writeFile(f.dir + "/course.txt", course);

  std::ifstream in(templatePath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the keyboard template " + templatePath);
  writeFile(f.dir + "/uk.key",
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  resetRecord(f);
  return f;
}

void resetRecord(const Fixture& f) { writeFile(f.dir + "/bench.rec", "1 0\n"); }

void removeFixture(const Fixture& f) {
  std::error_code ec;
  std::filesystem::remove_all(f.dir, ec);
}

std::vector<Step> buildPlan(int idleSeconds) {
  std::vector<Step> steps;
  planBuilder p(steps);
  const std::string& s = kSampleLine;
  const std::string drill = [] {
    std::string d;
    for (int i = 0; i < 78 / 5; ++i) d += "asdf ";
    d.pop_back();
    return d;
  }();

  // Past the start screen and the total-time report to the menu.
  p.key(' ', "start", "The total time you spent on practice was");
  p.key(' ', "menu", "Main Menu");
  p.idle("menu", idleSeconds);

  // Sentence practice: a whole line, then half a line, a pause while the
  // finger blinks, the rest of it, and Esc on the next line.
  p.key('3', "sentence", "Sentence Practice");
  p.type("sentence", s, 0, s.size(), {3, 17, 40});
  p.key(' ', "sentence", "Keys/min:");
  p.type("sentence", s, 0, 25, {10});
  p.idle("blink", idleSeconds);
  p.type("sentence", s, 25, s.size(), {45});
  // The score row already shows its words; only the numbers are new.
  p.key(' ', "sentence");
  p.key(kEsc, "sentence", "Main Menu");

  // Letter practice: four letters, the drill built from them, Esc twice.
  p.key('2', "letter", "Letter Practice");
  for (char c : std::string("asdf")) p.key(static_cast<uint8_t>(c), "letter");
  p.key(kEnter, "letter", firstWords(drill, 14));
  p.type("letter", drill, 0, drill.size(), {5, 30, 60});
  p.key(' ', "letter", "Keys/min:");
  p.key(kEsc, "letter", "Input the letters");
  p.key(kEsc, "letter", "Main Menu");

  // Text practice: three lines; the second left with Enter half way.
  p.key('4', "text", "How many lines would you practise?");
  p.key('3', "text");
  p.key(kEnter, "text", firstWords(s, 11));
  p.type("text", s, 0, s.size(), {8, 33});
  p.key(' ', "text");
  p.type("text", s, 0, 20, {12});
  p.typed("text", kEnter);
  p.type("text", s, 0, s.size(), {50});
  p.key(' ', "text", "Keys/min:");
  p.key(' ', "text", "Main Menu");

  // Course practice: the current line, typed once.
  p.key('1', "course", "What do you like?");
  p.key('c', "course", firstWords(kCourseLine, 12));
  p.type("course", kCourseLine, 0, kCourseLine.size(), {6, 30});
  p.key(' ', "course", "Keys/min:");
  p.memory();
  p.key(kEsc, "course", "Main Menu");

  // Leaving: the time spent, the closing screen, the end.
  p.key('0', "leave", "typing this time");
  p.key(' ', "leave");
  p.key(' ', "leave");
  return steps;
}

}  // namespace bench
