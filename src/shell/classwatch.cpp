/*
 * Keeps a table of today's learners on the console, redrawn on each pass of one loop. The entry
 * point opens and starts the board, then the loop takes one snapshot of its state, draws it and
 * waits for a key, a change notice or a deadline. Drawing sets that deadline: it is the moment the
 * next row's age reaches the idle limit, so colours change without news from the server. Ages
 * build on the time at which the latest reading was first seen, which the loop carries from pass
 * to pass.
 */
#include "shell/classwatch.h"

#include <algorithm>
#include <ctime>
#include <set>
#include <string_view>

#include "console/colors.h"
#include "console/console.h"
#include "console/platform.h"
#include "shell/classscreen.h"
#include "shell/screens.h"

namespace {

using namespace classwatch;
using screen::write;
using screen::writeRight;

// The keys line is the class report's, drawn by its code.
static_assert(kRows == classscreen::kRows && kKeysRow == classscreen::kKeysRow);

constexpr std::string_view kTitle = "Class board";
constexpr std::string_view kLegend = "Light grey: no line for 5 minutes.";
constexpr std::string_view kWatching = "Watching: each line shows as it reaches the server.";
constexpr std::string_view kLost = "Lost the class server, trying again: ";
constexpr std::string_view kEmpty = "No lines on the server today.";

// With nothing to change on the screen the wait is long; a notice or a key
// ends it earlier.
constexpr int64_t kQuietMs = 3'600'000;

// Sizes are in bytes, and `width` must be at least 1 because `width - 1` is unsigned. At width 77
// a longer text keeps 76 bytes and the "~".
std::string fitted(std::string s, size_t width) {
  if (s.size() > width) s = s.substr(0, width - 1) + "~";
  return s;
}

// The local time of day, "14:03:27".
std::string timeOfDay(int64_t utc) {
  const time_t t = static_cast<time_t>(utc);
  tm local{};
  if (localtime_r(&t, &local) == nullptr) return "?";
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

// Whole minutes of practice.
std::string minutesText(double seconds) {
  // Written as a negated range so that NaN, which fails both comparisons, also gives "?". The
  // upper bound keeps the cast in range; 150 seconds gives "2".
  if (!(seconds >= 0 && seconds < 1e12)) return "?";
  return std::to_string(static_cast<uint64_t>(seconds / 60));
}

// How long ago, on the console's clock, the row's last line arrived: its
// age when read plus the time since the reading came to the screen.
int64_t ageMs(const stats::BoardRow& r, int64_t nowMs, int64_t pickedUpMs) {
  // Both terms are durations, so the server's clock and this one need not agree. A row 12.5 s old
  // when read and picked up 2000 ms ago is 14500 ms old.
  return static_cast<int64_t>(r.ageSeconds * 1000) + (nowMs - pickedUpMs);
}

void drawRow(const stats::BoardRow& r, int y, bool idle) {
  const int c = idle ? color::lightGrey : color::white;
  classscreen::writeName(2, y, c, r.learner, 11);
  classscreen::writeName(14, y, c, r.className, 5);
  classscreen::writeName(20, y, c, r.mode, 9);
  writeRight(38, y, c, std::to_string(r.keysPerMinute));
  writeRight(43, y, c, std::to_string(r.wpm));
  writeRight(49, y, c, std::to_string(r.accuracy));
  writeRight(60, y, c, minutesText(r.todaySeconds));
  write(63, y, c, timeOfDay(r.arrivedUtc));
}

// Draws the board; `next` is lowered to the console clock's time at which
// the next row turns idle.
void draw(const stats::BoardState& s, const std::string& className, const std::string& server,
          size_t top, int64_t nowMs, int64_t pickedUpMs, int64_t& next) {
  setColor(color::lightGrey);
  clearScreen();
  write(2, 1, color::yellow, kTitle);
  std::set<std::string> names;
  for (const stats::BoardRow& r : s.rows) names.insert(r.learner);
  const std::string line = (className.empty() ? std::string("All classes") : "Class " + className) +
                           ", " + std::to_string(names.size()) +
                           (names.size() == 1 ? " learner" : " learners") + " today";
  classscreen::writeName(15, 1, color::lightCyan, line, 64);
  write(2, 2, color::lightGrey, fitted(server, 77));
  write(2, kHeadRow, color::lightCyan, "Learner");
  write(14, kHeadRow, color::lightCyan, "Class");
  write(20, kHeadRow, color::lightCyan, "Mode");
  writeRight(38, kHeadRow, color::lightCyan, "Keys/min");
  writeRight(43, kHeadRow, color::lightCyan, "WPM");
  writeRight(49, kHeadRow, color::lightCyan, "Acc%");
  writeRight(60, kHeadRow, color::lightCyan, "Min today");
  write(63, kHeadRow, color::lightCyan, "Last line");
  if (s.rows.empty()) write(2, kFirstRow, color::lightGrey, kEmpty);
  // Rows scrolled off the screen are visited too, and can lower `next`. With a limit of 300 s, a
  // row aged 290 s brings it to 10 s from now. Rows already idle are left out, as their deadline
  // has passed and the wait would end at once.
  for (size_t i = 0; i < s.rows.size(); ++i) {
    const int64_t age = ageMs(s.rows[i], nowMs, pickedUpMs);
    const int64_t idleAfter = stats::kBoardIdleSeconds * 1000;
    if (age < idleAfter) next = std::min(next, nowMs + (idleAfter - age));
    if (i >= top && i < top + kRows)
      drawRow(s.rows[i], kFirstRow + static_cast<int>(i - top), age >= idleAfter);
  }
  write(2, kLegendRow, color::lightGrey, kLegend);
  if (s.connected)
    write(2, kStatusRow, color::lightGrey, kWatching);
  else
    write(2, kStatusRow, color::lightRed, fitted(std::string(kLost) + s.problem, 77));
  classscreen::drawKeys(top, s.rows.size());
}

}  // namespace

ProgramResult showClassBoard(stats::ClassBoard& board, const std::string& className,
                             const std::string& server) {
  size_t top = 0;
  uint64_t seenReads = 0;
  // Makes the first pass record a pick-up time even when `reads` is still 0 and so equals
  // `seenReads`.
  bool seen = false;
  int64_t pickedUpMs = 0;
  for (;;) {
    const stats::BoardState s = board.state();
    const int64_t now = millisOf(clockNow());
    // Redraws after a scroll or a timeout keep the old pick-up time; resetting it there would make
    // rows look younger than they are.
    if (!seen || s.reads != seenReads) {
      seen = true;
      seenReads = s.reads;
      pickedUpMs = now;
    }
    const size_t last = s.rows.size() > static_cast<size_t>(kRows) ? s.rows.size() - kRows : 0;
    // A new reading may hold fewer rows: going from 45 to 30 lowers the last valid top from 26 to
    // 11.
    top = std::min(top, last);
    int64_t next = now + kQuietMs;
    draw(s, className, server, top, now, pickedUpMs, next);
    gotoXY(static_cast<int>(classscreen::kKeys.size()) + 3, kKeysRow);
    const int key = getKeyOrReady(board.changedFd(), next);
    if (key == Platform::kReady) {
      // Drained before the next pass takes its snapshot, so a change signalled in between is still
      // there to end the next wait.
      board.drainChanged();
      continue;
    }
    // The deadline passed without a key: draw again, with ages taken from the new time.
    if (key == Platform::kNoKey) continue;
    // A 0 announces a key whose scan code comes with the next `getKey()`.
    if (key != 0) break;
    if (!classscreen::scrollKey(getKey(), top, s.rows.size())) break;
  }
  setBackground(color::black);
  setColor(color::lightGrey);
  clearScreen();
  return {};
}

ProgramResult runClassWatch(const std::string& conninfo, const std::string& className,
                            const stats::BoardTiming& timing) {
  const std::string shown = stats::shownConninfo(conninfo);
  stats::ClassBoard board(conninfo, className, timing);
  std::string error;
  // Opened before the screen is touched, so a failure returns its message with the console as it
  // was.
  if (!board.open(error))
    return {1, "morvane: can not reach the class server (" + shown + "): " + error};
  board.start();
  try {
    setBackground(color::blue);
    return showClassBoard(board, className, shown);
  } catch (const Interrupted& e) {
    // The shell's convention for an end by signal: SIGINT, 2, gives 130.
    return {128 + e.signal, {}};
  }
}
