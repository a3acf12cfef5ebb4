/*
 * Runs the console helpers against a scripted platform and compares what they leave behind: cells
 * and attributes in the screen model, the cursor, unread keys and recorded sound events. Tests
 * that touch the console build a fresh ScriptedConsole per case, queue keys or paint a background
 * first, then call the helper once or twice and look at the result. Cursor and colours are set to
 * telltale values beforehand, so a helper that forgets to restore them, or restores too much, is
 * caught. An extra key queued behind the input shows that reading stopped at the right place.
 */
#include "console/helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/colors.h"
#include "console/console.h"
#include "console/scripted.h"
#include "support/screen_expect.h"

using testsupport::attr;
using testsupport::code;
using testsupport::row;
using testsupport::rowsAre;

namespace {

// Also the attribute a fresh ScriptedConsole writes with: the DrawBox test expects its 'i' in it
// without having set a colour.
constexpr uint8_t kGreyOnBlack = attributeOf(color::lightGrey, color::black);
constexpr uint8_t kYellowOnBlue = attributeOf(color::yellow, color::blue);
constexpr uint8_t kCyanOnBlue = attributeOf(color::lightCyan, color::blue);
constexpr uint8_t kWhiteOnBlue = attributeOf(color::white, color::blue);

// Fills row y with 'x' in attribute a, so that untouched cells show.
void fillRow(int y, uint8_t a) {
  // The colour is put back at the end but the cursor is not: it stays in column 80 of the filled
  // row, so a test that cares about the cursor places it after filling.
  const uint8_t old = currentAttribute();
  setAttribute(a);
  gotoXY(1, y);
  for (int x = 1; x <= 79; ++x) putChar('x');
  // The last cell of row 25 would scroll; place it in the model directly.
  console::screen().cell(80, y) = Cell{'x', a};
  setAttribute(old);
}

// Row y as rowsAre shows it when text starts at column x.
std::string from(int x, const std::string& text) {
  // Rows are compared without their trailing blanks, so an empty text must stay "" and not become
  // x - 1 spaces. from(5, "qr") gives four spaces and then qr.
  return text.empty() ? text : std::string(static_cast<size_t>(x - 1), ' ') + text;
}

// Failures are reported at these lines, not at the caller's, so the looping tests name their case
// with SCOPED_TRACE.
void expectCursor(int x, int y) {
  EXPECT_EQ(cursorX(), x);
  EXPECT_EQ(cursorY(), y);
}

// ---- drawing helpers ----

TEST(ClearLine, BlanksColumnsXTo79AndLeavesColumn80) {
  struct Case {
    int16_t x, y;
  };
  // From column 80 the range up to 79 is empty: no cell changes, yet the cursor must still end in
  // column 80. Row 25 is the one where a write to column 80 would scroll the screen.
  for (const Case c : {Case{1, 5}, Case{40, 5}, Case{80, 5}, Case{1, 25}}) {
    SCOPED_TRACE("clearLine(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
    ScriptedConsole console;
    fillRow(c.y, kGreyOnBlack);
    // Filled second, so the cursor waits on the row above and the check at the end proves that
    // clearLine moved it to row y.
    fillRow(c.y - 1, kGreyOnBlack);
    setAttribute(kYellowOnBlue);
    clearLine(c.x, c.y);

    for (int x = 1; x <= 80; ++x) {
      // With x = 40, columns 40 to 79 turn blank in the new colour, while 1 to 39 and 80 keep
      // their grey x.
      const bool blanked = x >= c.x && x <= 79;
      EXPECT_EQ(console::screen().cell(x, c.y),
                blanked ? (Cell{' ', kYellowOnBlue}) : (Cell{'x', kGreyOnBlack}))
          << "column " << x;
    }
    // Nothing wrapped onto the next row or scrolled the one above away.
    EXPECT_EQ(row(c.y - 1), std::string(80, 'x'));
    expectCursor(80, c.y);
  }
}

TEST(ShowAt, BlanksTheFieldWritesTheTextAndPutsTheCursorBack) {
  struct Case {
    const char* text;
    int16_t width;
    const char* want;
  };
  // The wanted strings are columns 1 to 13, with the field starting at column 5. Width 5 blanks
  // columns 5 to 9, "ab" covers 5 and 6, and the x's resume at 10.
  const Case cases[] = {
      {"ab", 5, "xxxxab   xxxx"},      // shorter than the field
      {"abcdef", 3, "xxxxabcdefxxx"},  // longer: the whole text is written
      {"ab", 0, "xxxxabxxxxxxx"},      // width 0: only the text
      {"", 4, "xxxx    xxxxx"},        // empty text blanks the field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in width " + std::to_string(c.width));
    ScriptedConsole console;
    fillRow(10, kGreyOnBlack);
    setAttribute(kCyanOnBlue);
    gotoXY(33, 20);
    showAt(5, 10, c.text, c.width);

    EXPECT_EQ(testsupport::text(1, 10, 13), c.want);
    EXPECT_EQ(attr(5, 10), kCyanOnBlue);
    // The longest text ends in column 10, so column 14 must keep the background's colour in each
    // case.
    EXPECT_EQ(attr(14, 10), kGreyOnBlack);
    expectCursor(33, 20);
  }
}

TEST(DrawBox, MainMenuFrameFillsColumn80WithoutScrolling) {
  ScriptedConsole console;
  gotoXY(40, 12);
  putChar('i');  // inside the frame: left untouched
  // A marker for scrolling: had the frame pushed the screen up, this text would stand on row 24
  // and the top edge would be gone.
  gotoXY(1, 25);
  putText("bottom");
  setAttribute(kWhiteOnBlue);
  gotoXY(7, 25);
  drawBox(1, 1, 80, 24);

  std::string top = "╔", bottom = "╚";
  for (int i = 0; i < 78; ++i) {
    top += "═";
    bottom += "═";
  }
  top += "╗";
  bottom += "╝";
  const std::string side = "║" + std::string(78, ' ') + "║";
  std::vector<std::string> want = {top};
  for (int y = 2; y <= 23; ++y) want.push_back(side);
  want.push_back(bottom);
  want.push_back("bottom");
  // The vector counts from 0 and the screen from 1, so index 11 is row 12. The side takes column
  // 1, 38 blanks fill 2 to 39, the i stands in 40, and 39 blanks lead to the side in 80.
  want[11] = "║" + std::string(38, ' ') + "i" + std::string(39, ' ') + "║";
  EXPECT_TRUE(rowsAre(1, want));

  EXPECT_EQ(attr(80, 1), kWhiteOnBlue);
  EXPECT_EQ(attr(1, 24), kWhiteOnBlue);
  EXPECT_EQ(attr(40, 12), kGreyOnBlack);
  expectCursor(7, 25);
}

TEST(DrawBox, NarrowAndFlatFrames) {
  struct Case {
    int16_t left, top, right, bottom;
    std::vector<std::string> rows;  // rows 2..5
  };
  // Frames with nothing between their edges must get no stray bar or side: columns 3 and 4 hold
  // just the corners, while 3 to 7 leave room for three bars. Flat frames list "" for rows 4 and
  // 5, so sides drawn below the bottom edge would fail.
  const Case cases[] = {
      {3, 2, 4, 5, {"  ╔╗", "  ║║", "  ║║", "  ╚╝"}},  // right = left + 1
      {3, 2, 7, 3, {"  ╔═══╗", "  ╚═══╝", "", ""}},    // bottom = top + 1
      {3, 2, 4, 3, {"  ╔╗", "  ╚╝", "", ""}},          // both
      {3, 2, 6, 5, {"  ╔══╗", "  ║  ║", "  ║  ║", "  ╚══╝"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("right " + std::to_string(c.right) + ", bottom " + std::to_string(c.bottom));
    ScriptedConsole console;
    gotoXY(50, 20);
    drawBox(c.left, c.top, c.right, c.bottom);
    EXPECT_TRUE(rowsAre(1, {""}));
    EXPECT_TRUE(rowsAre(2, c.rows));
    EXPECT_TRUE(rowsAre(6, {""}));
    expectCursor(50, 20);
  }
}

TEST(MarkWrong, ShowsBlackOnGreyThenTheCallersColoursAgain) {
  ScriptedConsole console;
  setBackground(color::blue);
  setColor(color::white);
  gotoXY(5, 8);
  markWrong('q');
  // Written after the mark to show that the caller's colours really apply to the next character.
  putChar('r');

  EXPECT_EQ(row(8), from(5, "qr"));
  EXPECT_EQ(attr(5, 8), attributeOf(color::black, color::lightGrey));
  EXPECT_EQ(attr(6, 8), kWhiteOnBlue);
  EXPECT_EQ(currentAttribute(), kWhiteOnBlue);
  expectCursor(7, 8);
}

TEST(PrintNumber, DecimalWithSignAndNoPadding) {
  struct Case {
    int16_t n;
    const char* want;
  };
  // -32768 is the awkward value: its positive counterpart does not fit in 16 bits, so the sign
  // cannot simply be dropped within int16_t.
  for (const Case c : {Case{-5, "-5"}, Case{0, "0"}, Case{-32768, "-32768"}, Case{32767, "32767"},
                       Case{10, "10"}}) {
    SCOPED_TRACE(c.want);
    ScriptedConsole console;
    gotoXY(3, 4);
    printNumber(c.n);
    EXPECT_EQ(row(4), from(3, c.want));
    expectCursor(3 + static_cast<int>(std::string(c.want).size()), 4);
  }
}

TEST(PrintNumber, UnsignedCountsAboveSixteenBits) {
  ScriptedConsole console;
  printUnsigned(4294967295u);
  putChar(' ');
  printUnsigned(0);
  EXPECT_EQ(row(1), "4294967295 0");
}

TEST(CopyText, ReplacesTheWholeDestination) {
  std::string destination = "a longer old text";
  // The new text is shorter than the old, so a leftover tail would show.
  std::string& result = copyText(destination, "new");
  EXPECT_EQ(destination, "new");
  EXPECT_EQ(&result, &destination);
}

// ---- input helpers ----

// Feeds raw key codes: 0 starts an extended key, whose scan code follows.
void feed(ScriptedPlatform& script, const std::vector<int>& codes) {
  for (int c : codes) script.key(c);
}

TEST(ReadKey, SwallowsExtendedKeysAndEchoesNothing) {
  ScriptedConsole console;
  // The scan codes 59 and 72 are also the ASCII codes of ';' and 'H', so a reader that skipped
  // only the leading 0 would return ';' instead of 'a'.
  console.script().extended(59).extended(72).key('a').key('b');
  int16_t key = 0;
  EXPECT_EQ(readKey(key), 97);
  EXPECT_EQ(key, 97);
  EXPECT_EQ(console.script().keysLeft(), 1u);
  EXPECT_EQ(console::screen().text(), std::string(25, '\n'));
  expectCursor(1, 1);
}

TEST(ReadKey, WaitsPastExtendedKeysForAnOrdinaryOne) {
  ScriptedConsole console;
  console.script().extended(59);
  int16_t key = 0;
  // With no ordinary key to follow, the wait runs off the end of the script and throws; returning
  // the scan code would end the call normally and fail here.
  EXPECT_THROW(readKey(key), ScriptEnd);
  // The scan code passed through the variable but was never returned.
  EXPECT_EQ(key, 59);
}

TEST(WaitAnyKey, TakesAnExtendedKeyWhole) {
  ScriptedConsole console;
  // Left arrow (0, 75) at a pause must not leave 75 ('K') for the next read.
  console.script().extended(75).key('a').key('b');
  waitAnyKey();
  EXPECT_EQ(readKey(), 'a');
  // An ordinary key has no second code: this must take 'b' alone, as waiting for more would run
  // out of script.
  waitAnyKey();
  EXPECT_EQ(console.script().keysLeft(), 0u);
}

// Text and row are separate because Esc empties the buffer but leaves the echo on screen. wantX is
// the column after the echo, 10 plus its length.
struct LineCase {
  const char* name;
  std::vector<int> keys;
  std::string wantText;
  std::string wantRow;  // row 3 from column 10
  int wantX;
};

TEST(ReadLine, EditsPrintableAsciiAndIgnoresTheRest) {
  const std::string letters58(58, 'k');
  std::vector<int> fiftyNine(59, 'k');
  fiftyNine.push_back(13);
  std::vector<int> fiftyNineThenBack = fiftyNine;
  // Inserted before the closing Enter. The 59th k is refused at the limit of 58, backspace leaves
  // 57, and z fills the last place again, with the cursor at 10 + 58 = 68.
  fiftyNineThenBack.insert(fiftyNineThenBack.end() - 1, {8, 'z'});

  // The extended keys include scan codes 8, 13 and 27, which must not act as backspace, Enter and
  // Esc: taking 0, 13 as Enter would end the line at "a".
  const LineCase cases[] = {
      {"enter accepts", {'a', 'b', ' ', '~', 13}, "ab ~", "ab ~", 14},
      {"59th key ignored", fiftyNine, letters58, letters58, 68},
      {"full buffer takes a key again after backspace", fiftyNineThenBack,
       letters58.substr(0, 57) + "z", letters58.substr(0, 57) + "z", 68},
      {"backspace at count 0", {8, 8, 'a', 13}, "a", "a", 11},
      {"backspace rubs out", {'a', 'b', 'c', 8, 8, 'd', 13}, "ad", "ad", 12},
      {"codes outside 32..126", {'a', 130, 127, 255, 9, 1, 31, 'b', 13}, "ab", "ab", 12},
      {"esc empties, echoes stay", {'a', 'b', 'c', 27}, "", "abc", 13},
      {"extended keys ignored",
       {'a', 0, 59, 0, 75, 0, 8, 0, 13, 0, 27, 0, 'q', 'b', 13},
       "ab",
       "ab",
       12},
      {"enter alone", {13}, "", "", 10},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConsole console;
    feed(console.script(), c.keys);
    console.script().key('!');  // must stay unread
    gotoXY(10, 3);
    // Old content shows that the buffer is emptied first: Enter alone must give "", not "old".
    std::string buffer = "old";
    std::string& result = readLine(buffer, 58);

    EXPECT_EQ(buffer, c.wantText);
    EXPECT_EQ(&result, &buffer);
    EXPECT_EQ(row(3), from(10, c.wantRow));
    expectCursor(c.wantX, 3);
    EXPECT_EQ(console.script().keysLeft(), 1u);
  }
}

TEST(ReadNumber, DigitsOnlyWithTheValueKeptIn16Bits) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int16_t want;
    const char* echo;
  };
  const std::vector<int> twelveNines(12, '9');
  // The echo shows the digits as typed, while the value wraps to 16 signed bits: 40000 - 65536 =
  // -25536, and 65537 - 65536 = 1. Unlike in readLine, Esc neither ends the entry nor clears it,
  // and the twelfth digit ends it without Enter.
  const Case cases[] = {
      {"letters skipped", {'1', 'x', '2', 13}, 12, "12"},
      {"enter alone", {13}, 0, ""},
      {"esc keeps waiting", {27, '5', 27, 13}, 5, "5"},
      {"sign and blank not taken", {'-', '+', ' ', '7', 13}, 7, "7"},
      {"backspace then digit", {'1', '2', 8, '3', 13}, 13, "13"},
      {"backspace at count 0", {8, '4', 13}, 4, "4"},
      {"extended keys swallowed", {0, '5', '6', 0, 13, 13}, 6, "6"},
      {"largest", {'3', '2', '7', '6', '7', 13}, 32767, "32767"},
      {"32768", {'3', '2', '7', '6', '8', 13}, -32768, "32768"},
      {"40000", {'4', '0', '0', '0', '0', 13}, -25536, "40000"},
      {"65537", {'6', '5', '5', '3', '7', 13}, 1, "65537"},
      {"leading zeros", {'0', '0', '9', 13}, 9, "009"},
      // 999 999 999 999 modulo 65536
      {"twelve nines end without enter", twelveNines, 4095, "999999999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConsole console;
    feed(console.script(), c.keys);
    // A digit on purpose: a reader that accepted a thirteenth digit would swallow it.
    console.script().key('8');  // after the end: must stay unread
    gotoXY(20, 7);
    // Starts at -1 so that Enter alone has to store the 0 and not merely return it.
    int16_t number = -1;
    EXPECT_EQ(readNumber(number), c.want);
    EXPECT_EQ(number, c.want);
    EXPECT_EQ(row(7), from(20, c.echo));
    expectCursor(20 + static_cast<int>(std::string(c.echo).size()), 7);
    EXPECT_EQ(console.script().keysLeft(), 1u);
  }
}

TEST(Beep, SoundsForTheDurationThenSilences) {
  using Event = ScriptedPlatform::Event;
  struct Case {
    uint16_t hz, ms;
  };
  for (const Case c : {Case{500, 50}, Case{400, 0}}) {
    SCOPED_TRACE(c.ms);
    ScriptedConsole console;
    console.script().advance(1000);
    beep(c.hz, c.ms);
    // The last field is the script's clock when the event was recorded. For 50 ms the tone and the
    // delay stand at 1000 and the silence at 1050; a length of 0 still gives the three events, all
    // at 1000.
    const std::vector<Event> want = {
        {Event::Tone, c.hz, 1000}, {Event::Delay, c.ms, 1000}, {Event::Silence, 0, 1000u + c.ms}};
    EXPECT_EQ(console.script().events(), want);
    EXPECT_EQ(console.script().nowMs(), 1000u + c.ms);
  }
}

// --quiet for the length of a test; the setting is the whole program's.
class QuietConsole {
 public:
  explicit QuietConsole(bool quiet) { console::setQuiet(quiet); }
  // Goes back to not quiet rather than to the value it found, so these objects must not be nested.
  ~QuietConsole() { console::setQuiet(false); }
  QuietConsole(const QuietConsole&) = delete;
  QuietConsole& operator=(const QuietConsole&) = delete;
};

// The demonstration's ticks (a beep of 400 Hz) and the start-of-timing
// signal, with and without a speaker and with --quiet.
TEST(Sound, TicksAndTheTimingSignalFollowTheSpeakerAndQuiet) {
  using Event = ScriptedPlatform::Event;
  const auto tick = [] { beep(400, 20); };
  struct Case {
    const char* name;
    std::function<void()> sound;
    bool canSound, quiet;
    std::vector<Event> events;
  };
  // Quiet takes the tone and the silence from a tick but keeps its delay. The timing signal has no
  // pace to keep: it becomes a single bell without a speaker, and nothing at all when quiet.
  const std::vector<Case> cases = {
      // A tick never rings the bell, and its wait keeps the demonstration's pace.
      {"tick, no speaker",
       tick,
       false,
       false,
       {{Event::Tone, 400, 0}, {Event::Delay, 20, 0}, {Event::Silence, 0, 20}}},
      {"tick, quiet", tick, true, true, {{Event::Delay, 20, 0}}},
      {"tick, quiet, no speaker", tick, false, true, {{Event::Delay, 20, 0}}},
      {"signal, speaker",
       signalTimingStart,
       true,
       false,
       {{Event::Tone, 500, 0}, {Event::Delay, 50, 0}, {Event::Silence, 0, 50}}},
      {"signal, terminal window", signalTimingStart, false, false, {{Event::Bell, 0, 0}}},
      {"signal, quiet", signalTimingStart, true, true, {}},
      {"signal, quiet terminal window", signalTimingStart, false, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConsole console;
    // Lives for one pass of the loop, so the program-wide setting is off again before the next
    // case, even if a check fails.
    const QuietConsole quiet(c.quiet);
    console.script().setCanSound(c.canSound);
    c.sound();
    EXPECT_EQ(console.script().events(), c.events);
  }
}

}  // namespace
