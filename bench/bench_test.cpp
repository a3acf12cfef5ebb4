// Checks of the benchmark's own reading of terminal output, of its sums and
// of the key plan against the real tutor: a fault in any of them would give
// figures that look fine and mean nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "key_plan.h"
#include "lean_encoder.h"
#include "pty_runs.h"
#include "report.h"
#include "screen_changes.h"
#include "terminal_output.h"

namespace bench {
namespace {

constexpr int64_t kMs = 1'000'000;

TEST(TerminalOutput, VisibleTextDropsEscapeSequencesAndKeepsUtf8) {
  const std::string out =
      "\x1b[?1049h\x1b[1;1H\x1b[38;5;11mMain\x1b[39m Menu\x1b(B\x1b]0;title\a\r\n\xe2\x95\x90";
  EXPECT_EQ(visibleText(out), "Main Menu\xe2\x95\x90");
}

TEST(TerminalOutput, ShowsTextAcrossCursorMovesOverBlanks) {
  EXPECT_TRUE(showsText("\x1b[10;35HMain\x1b[1CMenu", "Main Menu"));
  EXPECT_FALSE(showsText("Main", "Main Menu"));
}

TEST(TerminalOutput, OnlyEraseDisplayCountsAsAClear) {
  EXPECT_TRUE(erasesDisplay("\x1b[H\x1b[2J"));
  EXPECT_TRUE(erasesDisplay("x\x1b[J"));
  EXPECT_FALSE(erasesDisplay("\x1b[K\x1b[2K\x1b[5;1H"));  // line erases and moves
  EXPECT_FALSE(erasesDisplay("J[2J"));
}

TEST(TerminalOutput, AnswerEndsAtTheFirstPauseButCountsAllBytes) {
  const std::string output = "aaabbcccc";
  // Bytes at 1 ms and 2 ms, then after a 50 ms pause (a beep) 4 more.
  const std::vector<Chunk> chunks = {{1 * kMs, 3}, {2 * kMs, 5}, {52 * kMs, 9}};
  const Answer a = answerOf(output, chunks, 0, 3, 20 * kMs);
  EXPECT_EQ(a.firstNs, 1 * kMs);
  EXPECT_EQ(a.burstEndNs, 2 * kMs);
  EXPECT_EQ(a.lastNs, 52 * kMs);
  EXPECT_EQ(a.burstBytes, 5u);
  EXPECT_EQ(a.bytes, 9u);
  // An answer that starts after earlier output covers only its own bytes.
  const Answer later = answerOf(output, chunks, 2, 3, 20 * kMs);
  EXPECT_EQ(later.bytes, 4u);
  EXPECT_EQ(later.text, "cccc");
  EXPECT_EQ(answerOf(output, chunks, 3, 3, 20 * kMs).firstNs, -1);
}

TEST(BlinkRhythm, KeysAreSentOnlyWhereTheirWindowFitsBetweenBlinks) {
  // Blinks seen every 250 ms, at 1 ms past each quarter second.
  const blinkRhythm r = learnRhythm({1001 * kMs, 1251 * kMs, 1500 * kMs, 1751 * kMs});
  ASSERT_TRUE(r.known());
  EXPECT_EQ(r.periodNs, 250 * kMs);
  for (int64_t t = 2000 * kMs; t < 2500 * kMs; t += 7 * kMs) {
    const int64_t s = r.slot(t);
    EXPECT_GE(s, t);
    EXPECT_FALSE(r.crosses(s, s + kKeyWindowNs)) << "sent at " << s / kMs;
  }
  EXPECT_TRUE(r.crosses(2240 * kMs, 2260 * kMs));
  // Keys of either parity: each in a fitting window of a stretch of its own
  // parity, so that two keys one after another fall in both halves of the
  // blink, and never more than a stretch later than the first fitting moment.
  for (int64_t t = 2000 * kMs; t < 2500 * kMs; t += 7 * kMs) {
    const int64_t even = r.slot(t, 0), odd = r.slot(t, 1);
    for (const int64_t s : {even, odd}) {
      EXPECT_GE(s, t);
      EXPECT_LE(s, r.slot(t) + r.periodNs);
      EXPECT_FALSE(r.crosses(s, s + kKeyWindowNs)) << "sent at " << s / kMs;
    }
    EXPECT_NE(even, odd);
    EXPECT_TRUE(r.crosses(std::min(even, odd), std::max(even, odd)));
    EXPECT_TRUE(even == r.slot(t) || odd == r.slot(t));
  }
  // Too few bursts: no rhythm, keys go at once.
  EXPECT_FALSE(learnRhythm({1 * kMs, 251 * kMs}).known());
  EXPECT_EQ(learnRhythm({}).slot(5), 5);
}

TEST(Report, PercentilesByNearestRank) {
  std::vector<double> v;
  for (int i = 100; i >= 1; --i) v.push_back(i);
  const Summary s = summarize(v);
  EXPECT_EQ(s.median, 50);
  EXPECT_EQ(s.p99, 99);
  EXPECT_EQ(s.max, 100);
  EXPECT_DOUBLE_EQ(s.mean, 50.5);
  EXPECT_EQ(summarize({7}).p99, 7);
  EXPECT_EQ(summarize({}).median, -1);
}

TEST(Report, BytesPerCellSumOverTheGroupAndFullRedrawsAreFound) {
  auto key = [](const std::string& mode, bool typing, size_t bytes, bool erases) {
    KeyFigures k;
    k.mode = mode;
    k.typing = typing;
    k.firstUs = 100;
    k.burstEndUs = 150;
    k.bytes = bytes;
    k.erases = erases;
    return k;
  };
  const std::vector<KeyFigures> keys = {
      key("sentence", true, 30, false), key("menu", false, 3000, true),
      key("sentence", true, 10, false), key("letter", true, 40, true)};
  const std::vector<long> cells = {5, 1900, 5, 4};
  const std::vector<long> lean = {6, 900, 10, 12};
  const KeyGroup sentence = groupKeys("s", keys, cells, lean, true, "sentence");
  EXPECT_EQ(sentence.keys, 2u);
  EXPECT_DOUBLE_EQ(sentence.bytesPerCell, 4.0);
  EXPECT_EQ(sentence.fullRedraws, 0u);
  EXPECT_DOUBLE_EQ(sentence.leanBytesPerCell, 1.6);
  const KeyGroup all = groupKeys("all", keys, cells, {}, true, {});
  EXPECT_EQ(all.keys, 3u);
  EXPECT_DOUBLE_EQ(all.bytesPerCell, 80.0 / 14.0);
  EXPECT_EQ(all.fullRedraws, 1u);
  EXPECT_EQ(all.leanBytesPerCell, -1);
  // A key as large as a screen is a redraw even without a clear.
  EXPECT_TRUE(isFullRedraw(key("text", true, 2500, false), 10));
  EXPECT_TRUE(isFullRedraw(key("text", true, 10, false), 1200));
}

TEST(Report, ATutorQuickerThanTheFloorIsMeasuredAndPasses) {
  // The tutor's median against the floor's, in microseconds: below, equal,
  // at the bound and past it; a floor with no keys is not measured.
  const struct {
    int64_t tutor, floor;
    bool measured, pass;
  } cases[] = {{90, 120, true, true},
               {120, 120, true, true},
               {150, 120, true, true},
               {151, 120, true, false},
               {100, -1, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tutor) + " against " + std::to_string(c.floor));
    Report r;
    KeyFigures k;
    k.mode = "sentence";
    k.typing = true;
    k.firstUs = c.tutor;
    r.tutor.keys = {k, k, k};
    if (c.floor >= 0) {
      k.firstUs = c.floor;
      r.floor.keys = {k, k, k};
    }
    judge(r);
    const auto t = std::find_if(r.targets.begin(), r.targets.end(), [](const Target& each) {
      return each.name == "keystroke to first byte: median over the floor";
    });
    ASSERT_NE(t, r.targets.end());
    EXPECT_EQ(t->pass, c.pass);
    EXPECT_EQ(t->note.empty(), c.measured);
    if (c.measured) {
      EXPECT_DOUBLE_EQ(t->value, static_cast<double>(c.tutor - c.floor));
    }
    std::ostringstream table;
    printTable(table, r);
    if (c.tutor < c.floor) {
      EXPECT_NE(table.str().find("-30"), std::string::npos);
    }
  }
}

TEST(LeanEncoder, PaysForMovesAndColoursOnlyWhenTheyChange) {
  leanEncoder e;
  Screen s;
  EXPECT_EQ(e.bytesFor(s), 0);  // the first frame only sets the state
  EXPECT_EQ(e.bytesFor(s), 0);  // nothing changed, cursor in place
  // One white-on-blue cell at (10, 5), cursor left after it: move (ESC[5;10H,
  // 7), every colour part at first (ESC[97;44;25m, 11), the letter.
  s.setAttribute(0x1F);
  s.gotoXY(10, 5);
  s.put('a');
  EXPECT_EQ(e.bytesFor(s), 7 + 11 + 1);
  // The next letter in the same colour, right at the cursor: the letter alone.
  s.put('b');
  EXPECT_EQ(e.bytesFor(s), 1);
  // Straight below the cursor, in the colour in force: a line feed, the letter.
  s.gotoXY(12, 6);
  s.put('c');
  EXPECT_EQ(e.bytesFor(s), 1 + 1);
  // The box-drawing glyph takes its three UTF-8 bytes.
  s.gotoXY(13, 6);
  s.put(0xB2);
  EXPECT_EQ(e.bytesFor(s), 3);
}

// gtypist's speed test is the sample line over and over, with a key for
// every typing key of the plan and lines to spare, so that it never ends
// (and shows its results) while the tutor still types.
TEST(PeerLesson, GtypistsTestOutlastsThePlansTypingKeys) {
  const std::vector<bench::Step> plan = bench::buildPlan(1);
  size_t typing = 0;
  for (const bench::Step& s : plan) typing += s.kind == bench::Step::Key && s.typing ? 1 : 0;
  const bench::PeerLesson lesson = bench::gtypistLesson(plan);
  EXPECT_GE(lesson.keys.size(), typing + bench::kSampleLine.size());
  const std::string line = bench::kSampleLine + "\r";
  for (size_t at = 0; at < lesson.keys.size(); at += line.size())
    EXPECT_EQ(lesson.keys.substr(at, line.size()), line);
  // One line of the test for each line of keys, then its end.
  const size_t lines = lesson.keys.size() / line.size();
  EXPECT_EQ(lesson.script.rfind("*:BENCH\nS:" + bench::kSampleLine + "\n", 0), 0u);
  std::string rest;
  for (size_t i = 1; i < lines; ++i) rest += " :" + bench::kSampleLine + "\n";
  EXPECT_EQ(lesson.script.substr(lesson.script.find('\n', 8) + 1), rest + "X:\n");
}

TEST(KeyPlan, WalksTheScriptedTutorThroughEveryPlannedScreen) {
  const Fixture f = writeFixture(std::string(MORVANE_SOURCE_DIR) + "/data/uk.key");
  const std::vector<Step> plan = buildPlan(1);
  const ScreenChanges c = countScreenChanges(f, plan);
  removeFixture(f);
  EXPECT_TRUE(c.finished) << c.problem;
  size_t k = 0;
  for (const Step& s : plan) {
    if (s.kind != Step::Key) continue;
    ASSERT_LT(k, c.expectMet.size());
    EXPECT_TRUE(c.expectMet[k]) << "key " << k << " (" << s.mode << ") expected \"" << s.expect
                                << "\"";
    // Every key typed into a line changes the screen: at least its echo,
    // except a space echoed over a blank where text practice shows no finger.
    if (s.typing && !(s.mode == "text" && s.code == ' ')) {
      EXPECT_GT(c.cells[k], 0) << "key " << k << " (" << s.mode << ")";
    }
    ++k;
  }
}

}  // namespace
}  // namespace bench
