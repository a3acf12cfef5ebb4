#include "shell/classscreen.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "console/colors.h"
#include "console/console.h"
#include "console/platform.h"
#include "shell/screens.h"
#include "stats/store.h"

namespace {

using namespace classscreen;
using classscreen::writeName;

// Scan codes of the keys that scroll.
constexpr int kUp = 72, kDown = 80, kPageUp = 73, kPageDown = 81, kHome = 71, kEnd = 79;

// The drill's keys from this column: "e t a +99" fills it to column 60.
constexpr int kDrillColumn = 52;

constexpr std::string_view kTitle = "Class report";
constexpr std::string_view kLegend = "Flags: A accuracy under 90 %   I no practice for 7 days";
constexpr std::string_view kEmpty = "No lines on the server yet.";

using screen::write;
using screen::writeRight;

// At most `width` characters; a cut name ends in "~" so it is not taken
// for another learner's.
std::string fitted(const std::string& s, size_t width) {
  if (s.size() <= width) return s;
  // The mark takes the last place, so width must be at least 1: at 0 the unsigned width - 1 would
  // wrap. With width 6, "Class 10B" becomes "Class~".
  return s.substr(0, width - 1) + "~";
}

// Whole minutes, or "?" for a figure no practice gives (a line stored
// before the server kept its limits).
std::string minutesText(double minutes) {
  if (!(minutes >= 0 && minutes < 1e9)) return "?";
  return std::to_string(static_cast<uint64_t>(minutes));
}

size_t learnersIn(const stats::ClassReport& report) {
  std::set<std::string> names;
  for (const stats::ClassRow& r : report.rows) names.insert(r.learner);
  return names.size();
}

// Only a gain needs its sign added, as to_string writes the minus itself: 12 gives "+12", -3 gives
// "-3", 0 stays "0".
std::string signedText(int32_t n) {
  std::string text = std::to_string(n);
  if (n > 0) text.insert(text.begin(), '+');
  return text;
}

// A key as the server keeps it (a code point), one cell; ? for a value
// that is no character a key gives.
char32_t keyShown(uint32_t k) {
  return k > 32 && k <= 0x10FFFF && k != 127 && !utf8::isC1(k) ? char32_t{k} : U'?';
}

// The drill's keys: up to three, the most struck first, a blank between
// them, and how many more ("e t a +9"), in the nine cells up to column 60;
// fewer keys are shown where the count needs the room.
void drawDrillKeys(const std::vector<uint32_t>& keys, int y) {
  constexpr size_t kWidth = 9;
  gotoXY(kDrillColumn, y);
  setColor(color::white);
  if (keys.empty()) {
    putText("-");
    return;
  }
  size_t shown = std::min<size_t>(keys.size(), 3);
  std::string more;
  for (;; --shown) {
    // Appended after the sign: GCC 12 at -O3 takes "+" + a temporary string
    // for overlapping copies (-Wrestrict) and the release build stops.
    more.clear();
    if (shown < keys.size()) {
      more.push_back('+');
      more += std::to_string(keys.size() - shown);
    }
    const size_t cells = shown == 0 ? 0 : 2 * shown - 1;
    if (cells + (shown > 0 && !more.empty() ? 1 : 0) + more.size() <= kWidth || shown == 0) break;
  }
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) putText(" ");
    putCodePoint(keyShown(keys[i]));
  }
  if (!more.empty()) putText(shown > 0 ? " " + more : more);
}

void drawRow(const stats::ClassRow& r, int y) {
  writeName(2, y, color::white, r.learner, 11);
  writeName(14, y, color::white, r.className, 5);
  writeRight(22, y, color::white, minutesText(r.weekMinutes));
  writeRight(31, y, color::white, r.hasSpeed ? std::to_string(r.medianKpm) : "-");
  writeRight(38, y, r.hasChange && r.kpmChange < 0 ? color::lightRed : color::white,
             r.hasChange ? signedText(r.kpmChange) : "-");
  writeRight(43, y, r.lowAccuracy ? color::lightRed : color::white,
             r.hasSpeed ? std::to_string(r.accuracy) : "-");
  writeRight(50, y, color::white, r.courseLine > 0 ? std::to_string(r.courseLine) : "-");
  drawDrillKeys(r.drillKeys, y);
  gotoXY(62, y);
  setColor(color::yellow);
  // Code points, whatever keyboard the learners practise on; a control code
  // (a damaged row) is never written to the screen.
  for (const uint32_t k : r.weakKeys)
    if (k > 32 && k != 127 && !utf8::isC1(k) && k <= 0x10FFFF) putCodePoint(k);
  write(67, y, r.idle ? color::lightRed : color::white, stats::dateText(r.lastDay));
  write(78, y, color::lightRed, r.lowAccuracy ? "A" : "");
  write(79, y, color::lightRed, r.idle ? "I" : "");
}

void draw(const stats::ClassReport& report, const std::string& className, const std::string& server,
          int64_t nowUtc, size_t top) {
  setColor(color::lightGrey);
  clearScreen();
  write(2, 1, color::yellow, kTitle);
  // The title counts learners, not rows: a learner in two classes is one.
  const size_t learners = learnersIn(report);
  std::string line = (className.empty() ? std::string("All classes") : "Class " + className) +
                     ", " + std::to_string(learners) + (learners == 1 ? " learner" : " learners") +
                     ", week from " + stats::dateText(stats::dayOf(stats::weekStart(nowUtc)));
  writeName(16, 1, color::lightCyan, line, 63);
  write(2, 2, color::lightGrey, fitted(server, 77));
  // Each heading over its column: numbers right-aligned, words from the left.
  write(2, kHeadRow, color::lightCyan, "Learner");
  write(14, kHeadRow, color::lightCyan, "Class");
  writeRight(22, kHeadRow, color::lightCyan, "Min");
  writeRight(31, kHeadRow, color::lightCyan, "Keys/min");
  writeRight(38, kHeadRow, color::lightCyan, "Change");
  writeRight(43, kHeadRow, color::lightCyan, "Acc%");
  writeRight(50, kHeadRow, color::lightCyan, "Course");
  write(kDrillColumn, kHeadRow, color::lightCyan, "Drill");
  write(62, kHeadRow, color::lightCyan, "Weak");
  write(67, kHeadRow, color::lightCyan, "Last day");
  write(78, kHeadRow, color::lightCyan, "AI");
  if (report.rows.empty()) write(2, kFirstRow, color::lightGrey, kEmpty);
  for (size_t i = top; i < report.rows.size() && i < top + kRows; ++i)
    drawRow(report.rows[i], kFirstRow + static_cast<int>(i - top));
  write(2, kLegendRow, color::lightGrey, kLegend);
  drawKeys(top, report.rows.size());
}

}  // namespace

namespace classscreen {

void writeName(int x, int y, int colour, const std::string& name, size_t width) {
  std::u32string chars;
  for (size_t i = 0; i < name.size();) {
    const auto d = utf8::decodeAt(name, i);
    if (!d || d->incomplete || d->length == 0) {
      chars.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    const char32_t c = d->codePoint;
    chars.push_back(c < 0x20 || c == 0x7F || utf8::isC1(c) ? U'?' : c);
    i += d->length;
  }
  if (chars.size() > width) {
    chars.resize(width - 1);
    chars.push_back(U'~');
  }
  gotoXY(x, y);
  setColor(colour);
  for (const char32_t c : chars) putCodePoint(c);
}

void drawKeys(size_t top, size_t count) {
  if (count > static_cast<size_t>(kRows)) {
    const std::string where = std::to_string(top + 1) + "-" +
                              std::to_string(std::min(count, top + kRows)) + " of " +
                              std::to_string(count);
    writeRight(79, kKeysRow, color::lightGrey, where);
  }
  write(2, kKeysRow, color::lightGrey, kKeys);
}

bool scrollKey(int scan, size_t& top, size_t count) {
  const size_t last = count > static_cast<size_t>(kRows) ? count - kRows : 0;
  if (scan == kUp)
    top = top > 0 ? top - 1 : 0;
  else if (scan == kDown)
    top = std::min(last, top + 1);
  else if (scan == kPageUp)
    top = top > static_cast<size_t>(kRows) ? top - kRows : 0;
  else if (scan == kPageDown)
    top = std::min(last, top + kRows);
  else if (scan == kHome)
    top = 0;
  else if (scan == kEnd)
    top = last;
  else
    return false;
  return true;
}

bool scroll(size_t& top, size_t count) {
  gotoXY(static_cast<int>(kKeys.size()) + 3, kKeysRow);
  const int key = getKey();
  if (key != 0) return false;
  return scrollKey(getKey(), top, count);
}

}  // namespace classscreen

ProgramResult showClassReport(const stats::ClassReport& report, const std::string& className,
                              const std::string& server, int64_t nowUtc) {
  size_t top = 0;
  do {
    draw(report, className, server, nowUtc, top);
  } while (scroll(top, report.rows.size()));
  setBackground(color::black);
  setColor(color::lightGrey);
  clearScreen();
  return {};
}

ProgramResult runClassReport(const std::string& conninfo, const std::string& className) {
  // Messages and the screen get this form; only connect and the calls that need the password see
  // conninfo itself.
  const std::string shown = stats::shownConninfo(conninfo);
  stats::PgConnection server;
  if (!server.connect(conninfo))
    return {1, "morvane: can not reach the class server (" + shown + "): " + server.error()};
  // One clock reading serves both the query and the heading, so the week named is the week the
  // figures were read for.
  const int64_t now = calendarSeconds();
  const stats::ClassReport report = stats::readClassReport(server, className, now);
  if (!report.ok)
    return {1, "morvane: can not read the class report (" + shown + "): " + report.error};
  try {
    setBackground(color::blue);
    return showClassReport(report, className, shown, now);
  } catch (const Interrupted& e) {
    // The shell's usual status for a signal: SIGINT, number 2, gives 130.
    return {128 + e.signal, {}};
  }
}
