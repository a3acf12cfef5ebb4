// The score row inside the practice frame, whatever the figures.

#include "practice/score.h"

#include <gtest/gtest.h>

#include <string>

#include "console/helpers.h"
#include "practice_fixture.h"

namespace {

using testsupport::attr;
using testsupport::code;
using testsupport::row;
using testsupport::text;

class ScoreRowTest : public practicetest::PracticeTest {};

constexpr uint8_t kBorder = 186;  // ║

TEST_F(ScoreRowTest, TheRemarkGivesWayAtTheFrameTheFiguresStayWhole) {
  struct Case {
    ScoreRow at;
    uint32_t keys, words;
    double seconds;
    std::string figures;  // from at.x
    std::string remark;   // where it goes
  } cases[] = {
      // A pasted line: the figures and as much of the remark as fits.
      {{7, 21},
       50,
       1,
       2.5,
       "Keys/min: 1200  Accuracy: 100%  WPM: 24",
       " Could you really type so fast?"},
      {{7, 21},
       67,
       1,
       0.025,
       "Keys/min: 160800  Accuracy: 100%  WPM: 2400",
       " Could you really type so fast"},
      {{7, 21},
       67,
       12,
       0.025,
       "Keys/min: 160800  Accuracy: 100%  WPM: 28800",
       " Could you really type so fas"},
      {{7, 21},
       67,
       67,
       0.025,
       "Keys/min: 160800  Accuracy: 100%  WPM: 160800",
       " Could you really type so fa"},
      // Figures that end at column 78, 79 and 80.
      {{40, 21}, 50, 1, 3.0, "Keys/min: 1000  Accuracy: 100%  WPM: 20", " "},
      {{41, 21}, 50, 1, 3.0, "Keys/min: 1000  Accuracy: 100%  WPM: 20", ""},
      // Text practice: the words too, the remark on the row below.
      {{4, 21, true, true},
       67,
       67,
       0.025,
       "Keys/min: 160800  Accuracy: 100%  WPM: 160800  Words: 67",
       " Could you really type so fast?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.figures + " at " + std::to_string(c.at.x));
    freshConsole();
    drawBox(1, 1, 80, 24);
    showScoreRow(c.at, c.keys, 0, c.words, c.seconds);
    const int figuresEnd = c.at.x + static_cast<int>(c.figures.size());
    if (figuresEnd <= 80) {
      EXPECT_EQ(text(c.at.x, c.at.y, static_cast<int>(c.figures.size())), c.figures);
    }
    const int remarkX = c.at.remarkBelow ? c.at.x + 2 : figuresEnd;
    const int remarkY = c.at.remarkBelow ? c.at.y + 1 : c.at.y;
    if (!c.remark.empty()) {
      EXPECT_EQ(text(remarkX, remarkY, static_cast<int>(c.remark.size())), c.remark);
      EXPECT_EQ(attr(remarkX, remarkY), color::yellow);
    }
    // Nothing past the remark before the border, the border and the next
    // rows whole.
    for (int x = remarkX + static_cast<int>(c.remark.size()); x < 80; ++x)
      EXPECT_EQ(code(x, remarkY), ' ') << x;
    for (int y = 2; y <= 23; ++y) {
      EXPECT_EQ(code(80, y), kBorder) << y;
      EXPECT_EQ(code(1, y), kBorder) << y;
    }
    EXPECT_EQ(row(c.at.y + 1 + (c.at.remarkBelow ? 1 : 0)), "║" + std::string(78, ' ') + "║");
  }
}

}  // namespace
