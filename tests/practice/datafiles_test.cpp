// The course and the sample text that ship with the tutor: every line must
// fit the line store and the typing row, be typeable on the default keyboard,
// and the course must never ask for a key before it has been taught.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/checked.h"
#include "keyboard/keytable.h"
#include "keyboard/learningorder.h"
#include "keyboard/xkbcompile.h"
#include "practice/coursemaker.h"
#include "practice/samples.h"

namespace {

std::string dataPath(std::string_view name) {
  return std::string(MORVANE_SOURCE_DIR) + "/data/" + std::string(name);
}

// The file's bytes, or an empty string (and a failure) when it cannot be read.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot open " << path;
    return {};
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Lines split at line feeds; a line feed at the very end adds no empty line,
// as the line store reads it.
std::vector<std::string> splitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string joined(const std::vector<std::string>& problems) {
  std::string all;
  for (const auto& p : problems) all += "\n  " + p;
  return all;
}

std::string where(size_t index, std::string_view line) {
  return "line " + std::to_string(index + 1) + " \"" + std::string(line) + "\"";
}

// The longest line that the store keeps as one sample: a line of the store's
// full length would be followed by an extra empty sample.
constexpr size_t kLongestLine = sampleStore::kMaxLength - 1;

struct DataFile {
  const char* label;
  const char* name;
  size_t minLines;
  bool emptyLinesAllowed;  // a course step with nothing to type is no step
  const char* layout;      // the keyboard it is typed on
};

void PrintTo(const DataFile& file, std::ostream* os) { *os << file.name; }

// Loads a shipped keyboard (the default one unless told) for the test and
// puts the process-wide key table back afterwards, so that other tests start
// from a clean table.
class DefaultKeyboard {
 public:
  explicit DefaultKeyboard(std::string_view layout = "uk.key") {
    resetKeyTable();
    std::ifstream in(dataPath(layout));
    if (in) loadTemplate(in);
  }
  ~DefaultKeyboard() { resetKeyTable(); }
  DefaultKeyboard(const DefaultKeyboard&) = delete;
  DefaultKeyboard& operator=(const DefaultKeyboard&) = delete;
};

class ShippedText : public ::testing::TestWithParam<DataFile> {};

TEST_P(ShippedText, IsPlainAsciiInLinesTheStoreAndScreenTakeWhole) {
  const DataFile file = GetParam();
  const std::string bytes = readBytes(dataPath(file.name));
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\n') << "the last line should end in a line feed";

  const std::vector<std::string> lines = splitLines(bytes);
  EXPECT_GE(lines.size(), file.minLines);
  EXPECT_LE(lines.size(), sampleStore::kMaxLines);

  std::vector<std::string> problems;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() > kLongestLine) problems.push_back(where(i, line) + " is too long");
    if (line.empty() && !file.emptyLinesAllowed) problems.push_back(where(i, line) + " is empty");
    if (!line.empty() && line.back() == ' ') {
      problems.push_back(where(i, line) + " ends in a blank");
    }
    for (char c : line) {
      const auto code = static_cast<unsigned char>(c);
      if (code < 32 || code > 126) {
        problems.push_back(where(i, line) + " holds code " + std::to_string(code));
        break;
      }
    }
  }
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST_P(ShippedText, EveryCharacterIsOnItsKeyboard) {
  DefaultKeyboard keys(GetParam().layout);
  ASSERT_GT(entryCount, 0) << GetParam().layout << " did not load";

  const std::vector<std::string> lines = splitLines(readBytes(dataPath(GetParam().name)));
  std::vector<std::string> problems;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::set<unsigned char> missing;
    for (char c : lines[i]) {
      const auto code = static_cast<unsigned char>(c);
      if (code != ' ' && findEntry(static_cast<int16_t>(code)) < 0) missing.insert(code);
    }
    for (unsigned char code : missing) {
      problems.push_back("line " + std::to_string(i + 1) + " uses code " + std::to_string(code) +
                         ", which no key types");
    }
  }
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

INSTANTIATE_TEST_SUITE_P(
    DataFiles, ShippedText,
    ::testing::Values(DataFile{"Course", "vxcourse.txt", 150, false, "uk.key"},
                      DataFile{"SampleText", "vx.txt", 400, true, "uk.key"},
                      DataFile{"Dvorak", "dvorakcourse.txt", 150, false, "dvorak.key"},
                      DataFile{"Colemak", "colemakcourse.txt", 150, false, "colemak.key"},
                      DataFile{"ColemakDH", "colemakdhcourse.txt", 150, false, "colemakdh.key"},
                      DataFile{"Workman", "workmancourse.txt", 150, false, "workman.key"}),
    [](const auto& param) { return std::string(param.param.label); });

// The sample texts in other scripts, read as the tutor reads them on the
// layout they are for: whole lines, and every character (the Greek vowels
// without their tonos, which only a dead key gives) on a key of it.
TEST(ShippedTexts, OtherScriptsAreTypedOnTheirLayouts) {
  for (const auto& [name, layout] : {std::pair{"ru.txt", "ru"}, std::pair{"el.txt", "gr"}}) {
    SCOPED_TRACE(name);
    std::string error;
    const auto keys = layouts::compileLayout({layout, ""}, error);
    ASSERT_TRUE(keys) << error;
    resetKeyTable();
    std::istringstream keyText(layouts::templateText(*keys));
    loadTemplate(keyText);
    std::ifstream in(dataPath(name), std::ios::binary);
    sampleStore store(in);
    ASSERT_EQ(store.loadSamples(), 1);
    const size_t fileLines = splitLines(readBytes(dataPath(name))).size();
    EXPECT_GE(fileLines, 12u);
    EXPECT_EQ(store.lineCount(), fileLines) << "a line was cut in two";
    std::vector<std::string> problems;
    for (size_t i = 0; i < store.lineCount(); ++i)
      for (const char c : store.line(i)) {
        const int32_t ch = codePointOf(static_cast<int16_t>(static_cast<unsigned char>(c)));
        if (c != ' ' && findEntry(ch) < 0 && findLevel(ch).key < 0)
          problems.push_back("line " + std::to_string(i + 1) + ": U+" + std::to_string(ch) +
                             " has no key");
      }
    EXPECT_TRUE(problems.empty()) << joined(problems);
  }
  resetKeyTable();
}

// The samples of the languages other than English, typed on their shipped
// templates: whole lines in UTF-8, every character on a key, and enough
// text for a drill to find words for every stage.
TEST(ShippedTexts, LanguageSamplesAreTypedOnTheirTemplates) {
  for (const auto& [name, layout] :
       {std::pair{"de.txt", "de.key"}, std::pair{"fr.txt", "fr.key"}}) {
    SCOPED_TRACE(name);
    DefaultKeyboard keys(layout);
    const std::string bytes = readBytes(dataPath(name));
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\n');
    std::ifstream in(dataPath(name), std::ios::binary);
    sampleStore store(in);
    ASSERT_EQ(store.loadSamples(), 1);
    const std::vector<std::string> fileLines = splitLines(bytes);
    EXPECT_EQ(store.lineCount(), fileLines.size()) << "a line was cut in two";
    size_t words = 0;
    std::vector<std::string> problems;
    for (size_t i = 0; i < store.lineCount(); ++i) {
      const std::string line = store.line(i);
      if (line.size() > kLongestLine) problems.push_back(where(i, fileLines[i]) + " is too long");
      if (!line.empty() && line.back() == ' ')
        problems.push_back(where(i, fileLines[i]) + " ends in a blank");
      std::istringstream split(line);
      for (std::string w; split >> w;) ++words;
      for (const char c : line)
        if (c != ' ' &&
            findEntry(codePointOf(static_cast<int16_t>(static_cast<unsigned char>(c)))) < 0)
          problems.push_back(where(i, fileLines[i]) + " uses code " +
                             std::to_string(static_cast<unsigned char>(c)) +
                             ", which no key types");
    }
    EXPECT_GE(words, 4000u);
    EXPECT_TRUE(problems.empty()) << joined(problems);
  }
}

// A course stage: the line where it begins and the characters it brings in.
// A stage that brings in nothing is a review of everything taught so far.
struct Stage {
  size_t firstLine;
  std::string_view newKeys;
};

// Everything wrong with a course against its stages: a line that uses a
// character before its stage, a stage whose first line drills none of its
// new characters (so its boundary has drifted), a new character the stage
// never drills, and a table out of order.
std::vector<std::string> stageProblems(const std::vector<std::string>& lines,
                                       std::span<const Stage> stages) {
  std::vector<std::string> problems;
  if (stages.empty() || stages.front().firstLine != 1) problems.push_back("no stage at line 1");
  std::set<char> taught;
  for (size_t s = 0; s < stages.size(); ++s) {
    const size_t first = stages[s].firstLine;
    const size_t end = s + 1 < stages.size() ? stages[s + 1].firstLine : lines.size() + 1;
    if (first < 1 || end <= first || first > lines.size()) {
      problems.push_back("stage at line " + std::to_string(first) + " is out of order");
      continue;
    }
    const std::string_view fresh = stages[s].newKeys;
    for (char c : fresh) {
      if (!taught.insert(c).second) {
        problems.push_back("'" + std::string(1, c) + "' is taught twice");
      }
    }
    std::string stageText;
    for (size_t n = first; n < end; ++n) {
      const std::string& line = lines[n - 1];
      stageText += line;
      std::set<char> early;
      for (char c : line) {
        if (c != ' ' && taught.count(c) == 0) early.insert(c);
      }
      for (char c : early) {
        problems.push_back(where(n - 1, line) + " uses '" + std::string(1, c) +
                           "' before its stage");
      }
    }
    if (fresh.empty()) continue;
    if (lines[first - 1].find_first_of(fresh) == std::string::npos) {
      problems.push_back("stage \"" + std::string(fresh) + "\" does not begin at " +
                         where(first - 1, lines[first - 1]));
    }
    for (char c : fresh) {
      if (stageText.find(c) == std::string::npos) {
        problems.push_back("stage \"" + std::string(fresh) + "\" never drills '" +
                           std::string(1, c) + "'");
      }
    }
  }
  return problems;
}

// The order the shipped course teaches the keys in: the home row, then the
// other letters a few at a time, capitals, punctuation, digits and symbols,
// and at the end a review in sentences.
constexpr Stage kCourseStages[] = {
    {1, "asdfjkl;"},
    {13, "ei"},
    {22, "ru"},
    {31, "ty"},
    {40, "gh"},
    {50, "ow"},
    {61, "nm"},
    {71, "cv"},
    {80, "bp"},
    {89, "qxz"},
    {97, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    {108, ".,"},
    {117, "12345"},
    {125, "67890"},
    {134, R"('"?!)"},
    {142, ":-()/"},
    {150, "@#&*%$+=_"},
    {158, R"([]{}<>\|~^`)"},
    {167, ""},
};

TEST(CourseStages, StageCheckCatchesAKeyTaughtLateOrABoundaryThatDrifted) {
  const std::vector<std::string> course = {"fff jjj", "ask dad", "eee iii", "dad feeds a kid"};
  const Stage right[] = {{1, "adfjks"}, {3, "ei"}};
  EXPECT_TRUE(stageProblems(course, right).empty()) << joined(stageProblems(course, right));

  struct Case {
    const char* what;
    std::vector<std::string> course;
    std::vector<Stage> stages;
    std::string expected;
  };
  const Case cases[] = {
      {"a letter before its stage",
       {"fff jjj", "a kid", "eee iii"},
       {{1, "adfjks"}, {3, "ei"}},
       "line 2 \"a kid\" uses 'i' before its stage"},
      {"a capital before the shift stage",
       {"fff", "Fad", "FFF"},
       {{1, "adf"}, {3, "F"}},
       "line 2 \"Fad\" uses 'F' before its stage"},
      {"a boundary set a line late",
       course,
       {{1, "adfjks"}, {4, "ei"}},
       "line 3 \"eee iii\" uses 'e' before its stage"},
      {"a boundary set a line early",
       course,
       {{1, "adfjks"}, {2, "ei"}},
       "stage \"ei\" does not begin at line 2 \"ask dad\""},
      {"a new key never drilled",
       {"fff", "ddd"},
       {{1, "f"}, {2, "dk"}},
       "stage \"dk\" never drills 'k'"},
      {"a key taught twice", {"fff", "fdf"}, {{1, "f"}, {2, "df"}}, "'f' is taught twice"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> problems = stageProblems(c.course, c.stages);
    EXPECT_NE(std::find(problems.begin(), problems.end(), c.expected), problems.end())
        << c.what << ": expected \"" << c.expected << "\" among:" << joined(problems);
  }
}

TEST(CourseStages, ShippedCourseUsesOnlyKeysAlreadyTaught) {
  const std::vector<std::string> lines = splitLines(readBytes(dataPath("vxcourse.txt")));
  ASSERT_FALSE(lines.empty());
  const std::vector<std::string> problems = stageProblems(lines, kCourseStages);
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST(CourseStages, ShippedCourseTeachesAndReviewsEveryKeyOfTheDefaultKeyboard) {
  DefaultKeyboard uk;
  ASSERT_GT(entryCount, 0) << "the default keyboard did not load";
  const std::vector<std::string> lines = splitLines(readBytes(dataPath("vxcourse.txt")));
  ASSERT_FALSE(lines.empty());

  std::string taught;
  for (const Stage& s : kCourseStages) taught += s.newKeys;
  const Stage& last = kCourseStages[std::size(kCourseStages) - 1];
  ASSERT_TRUE(last.newKeys.empty()) << "the course should end with a review";
  std::string review;
  for (size_t n = last.firstLine; n <= lines.size(); ++n) review += lines[n - 1];

  std::vector<std::string> problems;
  for (size_t e = 0; e < checked::narrow<size_t>(entryCount); ++e) {
    // The course is plain ASCII, so the pound and not signs stay untaught;
    // their keys are still reached through their other character.
    const int32_t ch = keyTable[e].character;
    if (ch > 32 && ch < 127 && taught.find(static_cast<char>(ch)) == std::string::npos) {
      problems.push_back("'" + std::string(1, static_cast<char>(ch)) + "' is never taught");
    }
  }
  for (size_t k = 0; k < checked::narrow<size_t>(entryCount / 2); ++k) {
    const int32_t first = keyTable[2 * k].character;
    const int32_t second = keyTable[2 * k + 1].character;
    auto used = [&review](int32_t ch) {
      return ch > 0 && ch < 128 && review.find(static_cast<char>(ch)) != std::string::npos;
    };
    if (!used(first) && !used(second)) {
      problems.push_back("the review never uses the key of '" +
                         std::string(1, static_cast<char>(first)) + "'");
    }
  }
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

// The courses made for the layouts other than QWERTY teach the keys in the
// layout's learning order, a stage at a time; each stage begins at the first
// line that holds one of its keys, so a key used too early moves its stage's
// start and shows up as a stage out of order or a key used before its stage.
class ShippedLayoutCourse : public ::testing::TestWithParam<DataFile> {};

TEST_P(ShippedLayoutCourse, UsesOnlyKeysAlreadyTaught) {
  DefaultKeyboard keys(GetParam().layout);
  const std::vector<std::string> lines = splitLines(readBytes(dataPath(GetParam().name)));
  ASSERT_FALSE(lines.empty());
  const std::vector<std::string> fresh = stageKeys(learningOrder());
  ASSERT_FALSE(fresh.empty());
  std::vector<Stage> stages;
  for (const std::string& newKeys : fresh) {
    size_t first = 0;
    while (first < lines.size() && lines[first].find_first_of(newKeys) == std::string::npos)
      ++first;
    stages.push_back({first + 1, newKeys});
  }
  const std::vector<std::string> problems = stageProblems(lines, stages);
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

INSTANTIATE_TEST_SUITE_P(
    DataFiles, ShippedLayoutCourse,
    ::testing::Values(DataFile{"Dvorak", "dvorakcourse.txt", 150, false, "dvorak.key"},
                      DataFile{"Colemak", "colemakcourse.txt", 150, false, "colemak.key"},
                      DataFile{"ColemakDH", "colemakdhcourse.txt", 150, false, "colemakdh.key"},
                      DataFile{"Workman", "workmancourse.txt", 150, false, "workman.key"}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
