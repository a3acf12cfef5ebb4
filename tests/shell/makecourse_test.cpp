// morvane --make-course TEMPLATE [SAMPLE]: the course on standard output,
// and a clear message for a file that cannot be read.

#include <gtest/gtest.h>

#include <fstream>

#include "keyboard/keytable.h"
#include "keyboard/learningorder.h"
#include "practice/coursemaker.h"
#include "shell/drillcommands.h"
#include "tutor_fixture.h"

namespace {

class MakeCourseTest : public TutorTest {
 protected:
  struct Output {
    int status;
    std::string out, err;
  };
  Output make(const std::vector<std::string>& args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = runMakeCourse(args);
    Output o{status, testing::internal::GetCapturedStdout(),
             testing::internal::GetCapturedStderr()};
    return o;
  }
};

TEST_F(MakeCourseTest, WritesTheCourseOfTheTemplateWithTheSamplesWords) {
  write("words.txt", "a bad cab fed a dog\nhigh jinks\n");
  const Output o = make({path("uk.key"), path("words.txt")});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  // The small keyboard's own order, stage by stage, with the sample's words.
  const std::string order = learningOrder();
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(o.out, courseText(makeCourse(order, {"a bad cab fed a dog", "high jinks"})));
  // Its fingers rest on the second row (the third has no keys): r and y
  // under the index fingers first, then x and o, z and p.
  EXPECT_EQ(order.substr(0, 8), "ryxozptu");
  EXPECT_EQ(o.out.substr(0, 64),
            "rrr yyy ryr yry rrr yyy ryr yry\n"
            "xxx ooo xox oxo xxx ooo xox oxo\n");
  EXPECT_NE(o.out.find("a bad cab"), std::string::npos) << o.out;
}

// The English sample on the German layout: the course is made of the
// German sample; a German sample of one's own is kept.
TEST_F(MakeCourseTest, ASampleInAnotherLanguageGivesWayToTheLayoutsOwn) {
  if (!std::ifstream("/usr/share/dict/ngerman")) GTEST_SKIP() << "no German word list";
  const Output english = make({"de.key", "vx.txt"});
  const Output german = make({"de.key", "de.txt"});
  EXPECT_EQ(english.status, 0);
  EXPECT_EQ(english.out, german.out);
  EXPECT_NE(german.out.find("Leuchtturm"), std::string::npos);
  write("eigen.txt", "Der Hund und die Katze schlafen heute auf dem Sofa.\n");
  EXPECT_NE(make({"de.key", path("eigen.txt")}).out.find("Sofa"), std::string::npos);
}

TEST_F(MakeCourseTest, FilesThatCannotBeReadAreNamedOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{path("none.key")}, "morvane: can not open keyboard template '" + path("none.key") + "'\n"},
      {{path("uk.key"), path("none.txt")},
       "morvane: can not open sample text '" + path("none.txt") + "'\n"},
      {{path("empty.key")}, "morvane: keyboard template '" + path("empty.key") + "' has no keys\n"},
      {{dir.string()}, "morvane: can not open keyboard template '" + dir.string() + "'\n"},
  };
  write("empty.key", "0 0 0 0 0 0 0 0\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const Output o = make(c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.err);
  }
}

}  // namespace
