// The course maker: a course for any layout, stage by stage in the layout's
// learning order, never asking for a key before it is taught.

#include "practice/coursemaker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "keyboard/keytable.h"
#include "keyboard/learningorder.h"
#include "practice/samples.h"

namespace {

std::string dataPath(const std::string& name) { return MORVANE_SOURCE_DIR "/data/" + name; }

std::vector<std::string> sampleLinesOf(const std::string& path) {
  std::ifstream in(path);
  sampleStore store(in);
  store.loadSamples();
  std::vector<std::string> lines;
  for (size_t i = 0; i < store.lineCount(); ++i) lines.push_back(store.line(i));
  return lines;
}

TEST(CourseMaker, ASmallLayoutAndSampleGiveThisCourse) {
  const Course c = makeCourse("fjdkFJ", {"fjd kjf dfj jd", "djkf fd. Jk", "Fjk dd jfk kfjd fdjk"});
  EXPECT_EQ(courseText(c),
            // f and j: the keys alone.
            "fff jjj fjf jfj fff jjj fjf jfj\n"
            // d and k: alone, with the keys before, then the sample's words.
            "ddd kkk dkd kdk ddd kkk dkd kdk\n"
            "dd kk dk jd fd jk kd kd dk kd dj kd jd df kk jd dd fd dd jk kk dd jd dd df fd\n"
            "fjfd kjfj jkfk fkdj ddjk djdd djdj ddfj jddj kkdj ddff fdkf djjk jjkd kkjj\n"
            "fjd kjf dfj jd djkf fd dd jfk kfjd fdjk fjd kjf dfj jd djkf fd dd jfk kfjd\n"
            // The capitals, and the words that hold them first.
            "FFF JJJ FJF JFJ FFF JJJ FJF JFJ\n"
            "Jk Fj Fd fF jJ FF Jd kF Jj fJ FJ kJ FJ Jf Jj fJ Jf Jd FF Jd JF Fk JJ FF Ff fJ\n"
            "jffF FFfJ JjJF jJdF JFdJ jkJk FJdJ JJdF jJFf Jkfd FJjJ dfjJ JdFd Jkdj kjFJ\n"
            "fjd kjf Jk Fjk Jk Fjk dfj jd Jk Fjk Jk djkf Fjk Jk Fjk fd Jk Fjk Jk Fjk Jk dd\n"
            // The review: the one sentence the layout can type (the other
            // holds a full stop), and the key no sentence gives.
            "Fjk dd jfk kfjd fdjk\n"
            "JJJ\n");
  ASSERT_EQ(c.stages.size(), 4u);
  EXPECT_EQ(c.stages[0].firstLine, 1u);
  EXPECT_EQ(c.stages[1].firstLine, 2u);
  EXPECT_EQ(c.stages[2].firstLine, 6u);
  EXPECT_EQ(c.stages[2].newKeys, "FJ");
  EXPECT_EQ(c.stages[3].firstLine, 10u);
  EXPECT_EQ(c.stages[3].newKeys, "");
}

TEST(CourseMaker, NoSampleGivesDrillLinesAlone) {
  const Course c = makeCourse("fjdk", {});
  ASSERT_EQ(c.lines.size(), 5u);
  EXPECT_EQ(c.lines[0], "fff jjj fjf jfj fff jjj fjf jfj");
  EXPECT_EQ(c.lines[1], "ddd kkk dkd kdk ddd kkk dkd kdk");
  // With no sentences, the review drills every key.
  EXPECT_EQ(c.lines[4], "fff jjj ddd kkk");
  EXPECT_EQ(c.stages.size(), 3u);
  EXPECT_TRUE(makeCourse("", {"some words"}).lines.empty());
}

TEST(CourseMaker, TheFileIsInUtf8AndReadsBackToTheSameLines) {
  // The German keyboard's o umlaut (code page 437 code 148) and ASCII.
  const Course c = makeCourse("fj\x94", {"f\x94"
                                         "j j\x94"
                                         "f"});
  const std::string text = courseText(c);
  EXPECT_NE(text.find("\xc3\xb6\xc3\xb6\xc3\xb6"), std::string::npos) << text;
  std::istringstream file(text);
  sampleStore store(file);
  store.loadSamples();
  ASSERT_EQ(store.lineCount(), c.lines.size());
  for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(store.line(i), c.lines[i]);
}

// Every shipped layout's course from the shipped sample: the rules a course
// file must keep, and each stage using only the keys taught so far.
class GeneratedCourse : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    resetKeyTable();
    std::ifstream in(dataPath(GetParam()));
    ASSERT_TRUE(in.is_open());
    loadTemplate(in);
    order = learningOrder();
    made = makeCourse(order, sampleLinesOf(dataPath("vx.txt")));
  }
  void TearDown() override { resetKeyTable(); }
  std::string order;
  Course made;
};

TEST_P(GeneratedCourse, TeachesEveryKeyInStagesOfKeysAlreadyTaught) {
  ASSERT_FALSE(made.lines.empty());
  EXPECT_LE(made.lines.size(), course::kMaxLines);
  std::string taught;
  size_t stage = 0;
  for (size_t n = 1; n <= made.lines.size(); ++n) {
    const std::string& line = made.lines[n - 1];
    SCOPED_TRACE("line " + std::to_string(n) + " \"" + line + "\"");
    while (stage < made.stages.size() && made.stages[stage].firstLine == n) {
      const std::string& fresh = made.stages[stage].newKeys;
      // A stage begins by drilling its new keys.
      if (!fresh.empty()) {
        EXPECT_NE(line.find_first_of(fresh), std::string::npos);
      }
      taught += fresh;
      ++stage;
    }
    EXPECT_FALSE(line.empty());
    EXPECT_LE(line.size(), course::kLineLimit);
    EXPECT_NE(line.front(), ' ');
    EXPECT_NE(line.back(), ' ');
    for (char c : line) EXPECT_TRUE(c == ' ' || taught.find(c) != std::string::npos) << c;
  }
  EXPECT_EQ(stage, made.stages.size());
  EXPECT_EQ(taught, order) << "every key taught, in the learning order";
  ASSERT_TRUE(made.stages.back().newKeys.empty()) << "the course ends with a review";

  // The review uses every key, through one of its characters.
  std::string review;
  for (size_t n = made.stages.back().firstLine; n <= made.lines.size(); ++n)
    review += made.lines[n - 1];
  for (int k = 0; k < entryCount / 2; ++k) {
    // The course is in the console's character set, the table in code points.
    const auto code = [](int32_t ch) {
      return static_cast<char>(cp437::fromUnicode(static_cast<char32_t>(ch)).value_or(0));
    };
    const char first = code(keyTable[static_cast<size_t>(2 * k)].character);
    const char second = code(keyTable[static_cast<size_t>(2 * k + 1)].character);
    EXPECT_TRUE(review.find(first) != std::string::npos || review.find(second) != std::string::npos)
        << "the review never uses the key of '" << first << "'";
  }
}

TEST_P(GeneratedCourse, TheWordLinesAreWordsOfTheSample) {
  std::set<std::string> sampleWords;
  for (const std::string& line : sampleLinesOf(dataPath("vx.txt"))) {
    std::istringstream in(line);
    for (std::string w; in >> w;) sampleWords.insert(w);
  }
  // The lines after each stage's drill lines that hold a word of the text.
  size_t wordLines = 0;
  for (const std::string& line : made.lines) {
    std::istringstream in(line);
    std::string first;
    in >> first;
    if (first.size() > 1 && sampleWords.count(first)) ++wordLines;
  }
  EXPECT_GT(wordLines, made.stages.size()) << "most stages should give words to type";
}

INSTANTIATE_TEST_SUITE_P(Data, GeneratedCourse,
                         ::testing::Values("uk.key", "us.key", "de.key", "fr.key", "dvorak.key",
                                           "colemak.key", "colemakdh.key", "workman.key"),
                         [](const auto& test) {
                           std::string name = test.param;
                           return name.substr(0, name.find('.'));
                         });

// The courses that ship for the layouts other than QWERTY are the maker's
// own output for their layout and the shipped sample: made again, they come
// out the same.
TEST(ShippedGeneratedCourse, IsWhatTheMakerGivesForItsLayout) {
  for (const char* layout : {"dvorak", "colemak", "colemakdh", "workman"}) {
    SCOPED_TRACE(layout);
    resetKeyTable();
    std::ifstream keys(dataPath(std::string(layout) + ".key"));
    ASSERT_TRUE(keys.is_open());
    loadTemplate(keys);
    std::ifstream shipped(dataPath(std::string(layout) + "course.txt"), std::ios::binary);
    ASSERT_TRUE(shipped.is_open());
    std::ostringstream bytes;
    bytes << shipped.rdbuf();
    EXPECT_EQ(bytes.str(),
              courseText(makeCourse(learningOrder(), sampleLinesOf(dataPath("vx.txt")))))
        << "run: morvane --make-course " << layout << ".key vx.txt > data/" << layout
        << "course.txt";
  }
  resetKeyTable();
}

}  // namespace
