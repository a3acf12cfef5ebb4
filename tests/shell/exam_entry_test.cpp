// The learner's side of an exam from the menu: X and the start screen's
// line only while an exam is open (also when the answer comes late), the
// exam taken once as a timed test on its text, and its result kept here.

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/examwatch.h"
#include "shell/tutor.h"
#include "stats/store.h"
#include "tutor_fixture.h"

using testsupport::dump;
using testsupport::inside;
using testsupport::text;

namespace {

constexpr std::string_view kDefaultMessage =
    "Please press number 1-6 or press initial letter in the menu.";

class ExamEntry : public TutorTest {
 protected:
  // The tutor, its exams answered by the test: held until `answer()` lets
  // them come.
  ProgramResult tutor() {
    ended = false;
    try {
      return runInSession(files(), [this](Session& session) {
        session.exams = std::make_unique<ExamWatch>([this](const std::atomic<bool>& stop) {
          while (released.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            if (stop.load()) return std::vector<ExamOffer>{};
          return open;
        });
        watch = session.exams.get();
        practiseTutor(session);
      });
    } catch (const ScriptEnd&) {
      ended = true;
      return {-1, {}};
    }
  }
  // A scripted action: the server's answer comes, and the watch has it.
  std::function<void()> answer() {
    return [this] {
      release.set_value();
      while (!watch->answered()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
  }
  // The script of the console in use (a fresh one for a further run).
  ScriptedPlatform& script() { return fresh_ ? fresh_->script() : keys(); }
  void freshConsole() {
    fresh_.reset();
    fresh_ = std::make_unique<ScriptedConsole>();
    release = {};
    released = release.get_future().share();
  }
  std::function<void()> keep(std::optional<Screen>& into) {
    return [this, &into] { into = script().lastPresented(); };
  }
  static std::string row(const Screen& s, int y, int x, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>(s.cell(x + i, y).ch);
    return out;
  }
  stats::ExamResultState stored(int64_t localId) const {
    const stats::Store reader(path("vx.db"), stats::Store::Access::read);
    return reader.examResultState(localId);
  }

  std::vector<ExamOffer> open;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  ExamWatch* watch = nullptr;

 private:
  std::unique_ptr<ScriptedConsole> fresh_;
};

ExamOffer weekThree() {
  ExamOffer e;
  e.id = 7;
  e.title = U"Week three";
  e.minutes = 1;
  e.lines = {"the sample line", "sea"};
  return e;
}

const std::string kHints = "D Drill   R Results   W Speed test";

TEST_F(ExamEntry, XAndTheStartLineShowOnlyWhileAnExamIsOpen) {
  struct Case {
    bool examOpen;
    std::string startLine;  // (10, 12) on the total time screen
    std::string hints;      // row 22 from column 29
  };
  const Case cases[] = {
      {false, "", kHints},
      {true, "Exam open: Week three, 1 min. Press X at the menu.", kHints + "   X Exam"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.examOpen);
    freshConsole();
    open = c.examOpen ? std::vector<ExamOffer>{weekThree()} : std::vector<ExamOffer>{};
    std::optional<Screen> start, menu;
    // The answer is there before the total time shows.
    script().action(answer()).key(' ').action(keep(start), 10).key(' ');
    script().action(keep(menu), 10).key('x').action(keep(menu), 10);
    tutor();
    ASSERT_TRUE(start && menu) << dump();
    EXPECT_EQ(row(*start, 12, 10, 60), c.startLine + std::string(60 - c.startLine.size(), ' '));
    if (c.examOpen) {
      EXPECT_EQ(start->cell(10, 12).attr, attributeOf(color::yellow, color::blue));
      // x opened the exam's screen.
      EXPECT_EQ(row(*menu, 2, 2, 4), "Exam");
      EXPECT_EQ(row(*menu, 5, 3, 10), "Week three");
      EXPECT_EQ(row(*menu, 7, 3, 8), "1 minute");
    } else {
      // With none open, x is no choice.
      EXPECT_EQ(row(*menu, 20, 14, static_cast<int>(kDefaultMessage.size())), kDefaultMessage);
    }
  }
}

TEST_F(ExamEntry, AnAnswerThatComesLateShowsOnTheScreenThatWaits) {
  open = {weekThree()};
  std::optional<Screen> startBefore, startAfter, menuBefore, menuAfter;
  // Late on the start screen.
  keys().key(' ').action(keep(startBefore), 500).action(answer()).action(keep(startAfter), 200);
  keys().key(' ').action(keep(menuAfter), 200);
  tutor();
  ASSERT_TRUE(startBefore && startAfter && menuAfter) << dump();
  EXPECT_EQ(row(*startBefore, 12, 10, 10), std::string(10, ' '));
  EXPECT_EQ(row(*startAfter, 12, 10, 10), "Exam open:");
  EXPECT_EQ(row(*menuAfter, 22, 29, 43), kHints + "   X Exam");

  // Late on the menu: X comes without a key.
  freshConsole();
  menuAfter.reset();
  script().key(' ').key(' ', 100).action(keep(menuBefore), 500).action(answer());
  script().action(keep(menuAfter), 200);
  tutor();
  ASSERT_TRUE(menuBefore && menuAfter) << dump();
  EXPECT_EQ(row(*menuBefore, 22, 29, 43), kHints + std::string(9, ' '));
  EXPECT_EQ(row(*menuAfter, 22, 29, 43), kHints + "   X Exam");
}

TEST_F(ExamEntry, TheExamIsTakenOnceOnItsTextAndEndsAtItsMinutes) {
  open = {weekThree()};
  std::optional<Screen> typing, results, menu;
  keys().action(answer()).key(' ').key(' ').key('x');
  // Esc on its screen goes back; X is still there.
  keys().key(kEsc).key('X').key(kEnter);
  keys().type("the sample", 200).key('\t', 100).action(keep(typing), 100);
  keys().action(keep(results), 60000).key(' ', 100).action(keep(menu), 100);
  exitFromMenu(keys());
  tutor();
  EXPECT_FALSE(ended) << dump();
  ASSERT_TRUE(typing && results && menu);
  // The text from its first line, in order; Tab changed nothing.
  EXPECT_EQ(row(*typing, 4, 2, 20), "the sample line sea ");
  EXPECT_EQ(typing->cell(11, 4).attr, attributeOf(color::white, color::blue));
  EXPECT_EQ(row(*typing, 2, 2, 4), "Exam");
  // At one minute the results and what became of them.
  EXPECT_EQ(row(*results, 2, 2, 12), "Exam Results");
  EXPECT_EQ(row(*results, 9, 3, 20), "Result: will be sent");
  // Taken: no X any more.
  EXPECT_EQ(row(*menu, 22, 29, 43), kHints + std::string(9, ' '));
  const stats::ExamResultState kept = stored(1);
  EXPECT_TRUE(kept.found);
  EXPECT_FALSE(kept.sent);
  const stats::Store reader(path("vx.db"), stats::Store::Access::read);
  EXPECT_EQ(reader.examsTaken(stats::serverIdentity("").learner, stats::serverIdentity("").server),
            std::vector<int64_t>{7});
}

// An interrupt in the middle hands in what stands typed; the next run,
// whose server still offers the exam (the result waits here to be sent),
// offers it no more.
TEST_F(ExamEntry, AnInterruptHandsInAndTheResultWaitingHereCountsAsTaken) {
  open = {weekThree()};
  script().action(answer()).key(' ').key(' ').key('x').key(kEnter).type("the sa", 100);
  script().interrupt(15, 2000);
  const ProgramResult interrupted = tutor();
  EXPECT_EQ(interrupted.status, 128 + 15);
  EXPECT_TRUE(stored(1).found);
  {
    const stats::Store reader(path("vx.db"), stats::Store::Access::read);
    const std::vector<stats::ExamResultRow> kept = reader.examResults(5);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].title, "Week three");
    EXPECT_GT(kept[0].netWpm, 0);
  }

  freshConsole();
  std::optional<Screen> start, menu;
  script().action(answer()).key(' ').action(keep(start), 10).key(' ').action(keep(menu), 10);
  tutor();
  ASSERT_TRUE(start && menu) << dump();
  EXPECT_EQ(row(*start, 12, 10, 10), std::string(10, ' '));
  EXPECT_EQ(row(*menu, 22, 29, 43), kHints + std::string(9, ' '));
}

// Spoken: the exam's screen, its start with its title and length, the
// minutes left, and the result with what became of it.
TEST_F(ExamEntry, TheExamsStartTimeLeftAndResultAreSaid) {
  ExamOffer exam = weekThree();
  exam.minutes = 3;
  open = {exam};
  RecordedSpeech speech;
  script().action(answer()).key(' ').key(' ').key('x').key(kEnter).type("the", 100);
  script().key(' ', 181000);
  tutor();
  std::vector<std::string> said;
  for (const std::string& s : speech.said())
    if (s.find("Exam") != std::string::npos || s.find(" left") != std::string::npos ||
        s.find("Result") != std::string::npos)
      said.push_back(s);
  ASSERT_GE(said.size(), 5u) << testing::PrintToString(speech.said());
  EXPECT_EQ(said[0].substr(0, 58), "Exam open: Week three, 3 min. Press X at the menu.");
  EXPECT_EQ(said[1].substr(0, 51), "Main Menu. 1 Course, 2 Letter Practice, 3 Sentence ");
  EXPECT_NE(said[1].find("W Speed test, X Exam"), std::string::npos) << said[1];
  EXPECT_EQ(said[2],
            "Exam. Week three. 3 minutes. " + std::string("One attempt: leaving before the end "
                                                          "hands in what you typed. Enter starts "
                                                          "the exam, Esc goes back to the menu."));
  EXPECT_EQ(said[3], "Exam. Week three, 3 minutes. Esc hands in what you typed");
  ASSERT_EQ(said.size(), 8u) << testing::PrintToString(said);
  EXPECT_EQ(said[4], "2 minutes left");
  EXPECT_EQ(said[5], "60 seconds left");
  EXPECT_EQ(said[6].substr(0, 17), "Exam Results. Net");
  EXPECT_NE(said[6].find("Result: will be sent"), std::string::npos) << said[6];
  // Back at the menu, taken: no X said.
  EXPECT_EQ(said[7].find("X Exam"), std::string::npos) << said[7];
}

// What the layout can not type (here a digit and an accented letter, on a
// keyboard of a to z) is passed over: the text is the rest, in order.
TEST_F(ExamEntry, WhatTheLayoutCanNotTypeIsPassedOver) {
  ExamOffer exam = weekThree();
  exam.lines = {"the 3 seas, f\u00FCr ever", "\u00E9t\u00E9 end"};
  open = {exam};
  std::optional<Screen> typing;
  script().action(answer()).key(' ').key(' ').key('x').key(kEnter).action(keep(typing), 100);
  tutor();
  ASSERT_TRUE(typing) << dump();
  EXPECT_EQ(row(*typing, 4, 2, 24), "the seas fr ever t end  ");
}

}  // namespace
