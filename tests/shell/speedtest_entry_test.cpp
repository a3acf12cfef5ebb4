// The speed test from the menu's W and from --test: the sample's words,
// the test kept beside the record, the best raced the next time, and out
// through the menu or the closing screens.

#include "shell/testcommands.h"
#include "stats/store.h"
#include "tutor_fixture.h"

using testsupport::dump;
using testsupport::inside;
using testsupport::text;

namespace {

class SpeedTestEntry : public TutorTest {
 protected:
  void SetUp() override {
    TutorTest::SetUp();
    // One word only, so that every word of the test is known.
    write("vx.txt", "sea sea, sea. (sea)\n");
  }
  ProgramResult test(const stats::TestKind& kind) {
    ended = false;
    try {
      return runSpeedTest(files(), kind, {});
    } catch (const ScriptEnd&) {
      ended = true;
      return {-1, {}};
    }
  }
  std::optional<double> best(const stats::TestKind& kind) const {
    const stats::Store reader(path("vx.db"), stats::Store::Access::read);
    return reader.bestNetWpm(kind);
  }
};

const stats::TestKind kThirty{stats::TestKind::Unit::seconds, 30, "words"};

TEST_F(SpeedTestEntry, WFromTheMenuTestsThirtySecondsOfTheSamplesWords) {
  toMenu(keys()).key('w');
  keys().type("sea sea", 100);
  // The results come at 30 s; Esc there goes back to the menu.
  keys().key(kEsc, 31000);
  exitFromMenu(keys());
  run(files());
  EXPECT_FALSE(ended) << dump();
  // Seven characters in 30 s: 2.8 WPM.
  EXPECT_NEAR(*best(kThirty), 7 / 5.0 * 2, 1e-9);
}

TEST_F(SpeedTestEntry, ATestStraightFromTheCommandLineRacesTheBest) {
  const stats::TestKind tenWords{stats::TestKind::Unit::words, 10, "words"};
  {
    stats::Store earlier(path("vx.db"));
    stats::TestRecord slow;
    slow.kind = tenWords;
    slow.netWpm = 20;
    slow.strikes = {{U's', U's', 0}};
    ASSERT_TRUE(earlier.recordTest(slow));
  }
  keys().key('s');
  keys().type("ea sea sea sea sea sea sea sea sea sea", 100);
  test(tenWords);
  EXPECT_TRUE(ended);
  EXPECT_EQ(inside(2).substr(0, 18), "Speed Test Results") << dump();
  EXPECT_NE(inside(8).find("New best!"), std::string::npos) << inside(8);
  EXPECT_GT(*best(tenWords), 100);
}

}  // namespace
