#include "shell/statsscreen.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "base/charset.h"
#include "base/cp437.h"
#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/platform.h"
#include "console/speech.h"
#include "console/spoken.h"
#include "keyboard/keyboard.h"
#include "keyboard/keytable.h"
#include "practice/samples.h"
#include "shell/classscreen.h"
#include "shell/screens.h"
#include "stats/store.h"

namespace statsscreen {

int stepOf(uint32_t errors, uint32_t strikes) {
  if (strikes == 0) return -1;
  const uint64_t perMille = uint64_t{errors} * 1000 / strikes;
  if (perMille < 20) return 0;
  if (perMille < 50) return 1;
  if (perMille < 100) return 2;
  if (perMille < 200) return 3;
  return 4;
}

int colourOf(int step) {
  // The more errors, the brighter, on blue and on black alike, so the worst
  // key is the first the eye finds; the bright ones are bold without colour.
  static constexpr int colours[] = {color::green, color::cyan, color::lightMagenta, color::yellow,
                                    color::white};
  return step < 0 || step > 4 ? kUnpractisedColour : colours[step];
}

uint8_t markOf(int step) {
  // · ░ ▒ ▓ █: the denser, the more errors; read without colour too.
  static constexpr uint8_t marks[] = {250, 176, 177, 178, 219};
  return step < 0 || step > 4 ? uint8_t{' '} : marks[step];
}

}  // namespace statsscreen

namespace {

using namespace statsscreen;

constexpr int16_t kBoardX = 2, kBoardY = 10;  // where line practice has its keyboard
constexpr uint8_t kFullBlock = 219, kLowerHalf = 220, kAccuracyMark = 254;
constexpr uint8_t kVertical = 179, kHorizontal = 196, kCorner = 192;

using screen::write;
using screen::writeRight;

char32_t upper(char32_t c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

std::string utf8Of(char32_t c) {
  std::string s;
  cp437::appendUtf8(s, c);
  return s;
}

// One key of the template with its figures.
struct Key {
  int index = 0;                // key number in the template
  std::vector<char32_t> chars;  // the characters it is looked up by
  std::string legend;           // as the person reads it: "T", "1!"
  int markX = 0, markY = 0;     // the cell beside its legend
  stats::KeyFigures figures;
};

std::vector<Key> keysOfTemplate() {
  std::vector<Key> keys;
  const int count = std::min<int>(entryCount, kMaxEntries) / 2;
  for (int k = 0; k < count; ++k) {
    Key key;
    key.index = k;
    int right = 0, y = 0;
    for (int e = 2 * k; e <= 2 * k + 1; ++e) {
      const keyDef& d = keyTable[static_cast<size_t>(e)];
      const int indent = (d.row >= 1 && d.row <= 4) ? rowIndent[static_cast<size_t>(d.row)] : 0;
      right = std::max(right, kBoardX + 5 * d.column + indent + (d.place == 2 ? 1 : 0));
      y = kBoardY + 2 * d.row;
      // A character that an earlier key already has belongs to that key.
      if (d.character > 32 && findEntry(d.character) == e) {
        const auto c = static_cast<char32_t>(d.character);
        key.chars.push_back(c);
        if (key.legend.find(utf8Of(upper(c))) == std::string::npos) key.legend += utf8Of(upper(c));
      }
    }
    key.markX = right + 1;
    key.markY = y;
    keys.push_back(std::move(key));
  }
  return keys;
}

// A character struck, as the keys show it: letters in capitals, so that a
// letter's two cases count as one key; the space bar by name.
std::string nameOf(char32_t typed) {
  if (typed == ' ') return "Space";
  return utf8Of(upper(typed));
}

void drawHeatMap(const std::vector<Key>& keys) {
  // Every legend in its key's heat, entries 2k and 2k + 1 being key k's;
  // an entry of no key keeps its table colour.
  std::vector<int> heat(keyColor.begin(), keyColor.end());
  for (const Key& k : keys) {
    const int colour = colourOf(stepOf(k.figures.errors, k.figures.strikes));
    heat[static_cast<size_t>(2 * k.index)] = colour;
    heat[static_cast<size_t>(2 * k.index + 1)] = colour;
  }
  keyboard board(kBoardX, kBoardY);
  board.drawKeys([&heat](int entry) { return heat[static_cast<size_t>(entry)]; });
  for (const Key& k : keys) {
    const int step = stepOf(k.figures.errors, k.figures.strikes);
    if (step < 0 || k.markX > Screen::kWidth) continue;
    gotoXY(k.markX, k.markY);
    setColor(colourOf(step));
    putGlyph(markOf(step));
  }
}

void drawScale() {
  int x = 2;
  const std::string heading = "Errors per key (last " + std::to_string(kWindow) + "):";
  write(x, kScaleRow, color::lightGrey, heading);
  x += static_cast<int>(heading.size());
  static constexpr std::string_view labels[] = {" <2%", " <5%", " <10%", " <20%", " 20%+"};
  for (int step = 0; step < 5; ++step) {
    x += 2;
    gotoXY(x, kScaleRow);
    setColor(colourOf(step));
    putGlyph(markOf(step));
    putText(labels[step]);
    x += 1 + static_cast<int>(labels[step].size());
  }
  write(x + 2, kScaleRow, kUnpractisedColour, "dim: not yet");
}

// A figure in at most four columns: from 10,000 on (a pasted line's speed)
// in thousands (k), millions (M), billions (G) and on, cut down.
std::string shortNumber(uint64_t n) {
  static constexpr std::string_view kUnits = "kMGTPE";
  if (n < 10'000) return std::to_string(n);
  uint64_t unit = 1'000;
  size_t u = 0;
  while (u + 1 < kUnits.size() && n / unit >= 1'000) {
    unit *= 1'000;
    ++u;
  }
  return std::to_string(n / unit) + kUnits[u];
}

// A figure in full where it fits the columns it has, else cut down.
std::string fitted(uint64_t n, size_t width) {
  std::string text = std::to_string(n);
  return text.size() <= width ? text : shortNumber(n);
}

// "11-14" of 2023-11-14: the last five characters, whatever the year's width.
std::string monthAndDay(int64_t day) {
  const std::string date = stats::dateText(day);
  return date.substr(date.size() - 5);
}

void drawChart(const std::vector<stats::DayFigures>& days) {
  write(2, kChartTop - 1, color::lightGrey, "Keys per minute (bars) and accuracy (");
  setColor(color::yellow);
  putGlyph(kAccuracyMark);
  setColor(color::lightGrey);
  putText(") of the last 30 practice days");

  uint64_t top = 0;
  for (const auto& d : days) top = std::max<uint64_t>(top, d.keysPerMinute);
  // The scale: a multiple of 50 keys per minute, each row two half blocks.
  const uint64_t scale = std::max<uint64_t>(50, (top + 49) / 50 * 50);
  const int right = kChartLeft + 2 * static_cast<int>(kDays);  // the right axis
  static constexpr std::string_view accuracyLabels[] = {"100%", "95%", "90%", "85%", "<85%"};
  for (int r = 0; r < kChartRows; ++r) {
    const int y = kChartTop + r;
    writeRight(kChartLeft - 2, y, color::lightGrey,
               shortNumber(scale * static_cast<uint64_t>(kChartRows - r) / kChartRows));
    write(kChartLeft - 1, y, color::lightGrey, "");
    putGlyph(kVertical);
    write(right, y, color::lightGrey, "");
    putGlyph(kVertical);
    write(right + 1, y, color::yellow, accuracyLabels[r]);
  }
  gotoXY(kChartLeft - 1, kAxisRow);
  setColor(color::lightGrey);
  putGlyph(kCorner);
  for (int x = kChartLeft; x < right; ++x) putGlyph(kHorizontal);

  for (size_t i = 0; i < days.size() && i < kDays; ++i) {
    const auto& d = days[i];
    if (d.keys == 0) continue;  // only lines left early that day
    const int x = kChartLeft + 2 * static_cast<int>(i);
    // A half block is reached, never rounded up to, so no bar stands above
    // its figure on the scale; a slow day still shows one.
    uint64_t halves = uint64_t{d.keysPerMinute} * 10 / scale;
    if (halves == 0 && d.keysPerMinute > 0) halves = 1;
    for (int k = 0; k < kChartRows; ++k) {
      const int y = kChartTop + kChartRows - 1 - k;
      const uint64_t full = 2 * static_cast<uint64_t>(k) + 2;
      if (halves >= full || halves + 1 == full) {
        gotoXY(x, y);
        setColor(color::lightCyan);
        putGlyph(halves >= full ? kFullBlock : kLowerHalf);
      }
    }
    const int row = d.accuracy >= 100  ? 0
                    : d.accuracy >= 95 ? 1
                    : d.accuracy >= 90 ? 2
                    : d.accuracy >= 85 ? 3
                                       : 4;
    gotoXY(x + 1, kChartTop + row);
    setColor(row == 4 ? color::lightRed : color::yellow);
    putGlyph(kAccuracyMark);
  }
  if (!days.empty()) {
    const std::string first = monthAndDay(days.front().day);
    write(kChartLeft, kAxisRow, color::lightGrey, first);
    const int lastEnd = kChartLeft + 2 * static_cast<int>(std::min(days.size(), kDays) - 1) + 1;
    if (days.size() > 1 && lastEnd - 4 > kChartLeft + static_cast<int>(first.size()))
      writeRight(lastEnd, kAxisRow, color::lightGrey, monthAndDay(days.back().day));
  }
}

// The keys struck often enough to judge, the weakest first: the larger
// share of errors, then the slower.
std::vector<const Key*> weakestFirst(const std::vector<Key>& keys) {
  std::vector<const Key*> ranked;
  for (const Key& k : keys)
    if (k.figures.strikes >= kMinStrikes) ranked.push_back(&k);
  std::stable_sort(ranked.begin(), ranked.end(), [](const Key* a, const Key* b) {
    const uint64_t ea = uint64_t{a->figures.errors} * b->figures.strikes;
    const uint64_t eb = uint64_t{b->figures.errors} * a->figures.strikes;
    if (ea != eb) return ea > eb;
    return a->figures.meanMs > b->figures.meanMs;
  });
  return ranked;
}

void drawWeakest(const std::vector<Key>& keys) {
  write(2, kWeakTop, color::lightCyan, "Key  Hits Err   ms Struck");
  const std::vector<const Key*> ranked = weakestFirst(keys);
  if (ranked.empty()) {
    write(2, kWeakTop + 1, color::lightGrey, "Not enough strikes yet.");
    return;
  }
  for (size_t i = 0; i < ranked.size() && i < 5; ++i) {
    const Key& k = *ranked[i];
    const int y = kWeakTop + 1 + static_cast<int>(i);
    const int step = stepOf(k.figures.errors, k.figures.strikes);
    write(2, y, colourOf(step), k.legend);
    writeRight(9, y, color::white, std::to_string(k.figures.strikes));
    writeRight(14, y, color::white,
               std::to_string(uint64_t{k.figures.errors} * 100 / k.figures.strikes) + "%");
    writeRight(19, y, color::white, k.figures.meanMs > 0 ? std::to_string(k.figures.meanMs) : "-");
    // The key struck most often in its place; a letter's two cases are one key.
    std::map<std::string, uint32_t> byKey;
    for (const auto& [typed, n] : k.figures.wrong) byKey[nameOf(typed)] += n;
    std::string most;
    uint32_t count = 0;
    for (const auto& [name, n] : byKey)
      if (n > count) {
        most = name;
        count = n;
      }
    // Cut before the pairs beside it.
    constexpr size_t kStruckWidth = kPairsLeft - 22;
    const std::string struck =
        count == 0 ? std::string("none") : most + " " + std::to_string(count) + "x";
    write(21, y, color::lightGrey, struck.substr(0, kStruckWidth));
  }
}

void drawPairs(const std::vector<stats::PairFigures>& pairs) {
  // Each column as wide as its widest figure can be (5000 strikes in the
  // window, 100%, 2000 ms at most), one blank between them.
  write(kPairsLeft, kWeakTop, color::lightCyan, "Pair Hits  Err   ms");
  if (pairs.empty()) {
    write(kPairsLeft, kWeakTop + 1, color::lightGrey, "None yet.");
    return;
  }
  for (size_t i = 0; i < pairs.size() && i < 5; ++i) {
    const stats::PairFigures& p = pairs[i];
    const int y = kWeakTop + 1 + static_cast<int>(i);
    const int step = stepOf(p.errors, p.strikes);
    gotoXY(kPairsLeft, y);
    setColor(colourOf(step));
    putChar(p.first);
    putChar(p.second);
    writeRight(kPairsLeft + 8, y, color::white, fitted(p.strikes, 4));
    writeRight(kPairsLeft + 13, y, color::white,
               std::to_string(std::min<uint64_t>(uint64_t{p.errors} * 100 / p.strikes, 100)) + "%");
    writeRight(kPairsLeft + 18, y, color::white, p.meanMs > 0 ? fitted(p.meanMs, 4) : "-");
  }
}

// "Today 9 of 15 min   Streak 4 days   Course line 12 of 178 (6 %)"
void drawGoalRow(const stats::GoalFigures& goal, int16_t courseLine, size_t courseLines) {
  std::string text = stats::goalText(goal) + "   Course line " + std::to_string(courseLine);
  if (courseLines > 0)
    text +=
        " of " + std::to_string(courseLines) + " (" +
        std::to_string(static_cast<int64_t>(courseLine) * 100 / static_cast<int64_t>(courseLines)) +
        " %)";
  write(2, kGoalRow, color::lightCyan, text.substr(0, 78));
}

// Keys per minute with the standard words per minute (five keys a word),
// from 10,000 on cut down as the chart's scale is.
std::string speedText(uint32_t keysPerMinute) {
  return shortNumber(keysPerMinute) + " keys/min " + shortNumber(keysPerMinute / 5) + " WPM";
}

void drawBest(const stats::LineBests& b) {
  if (!b.any) return;
  write(2, kBestRow, color::lightGrey,
        "Best " + speedText(b.bestKeysPerMinute) + "  " + std::to_string(b.bestAccuracy) +
            " %   Last line " + speedText(b.lastKeysPerMinute) + "  " +
            std::to_string(b.lastAccuracy) + " %");
}

void drawWeeks(const stats::Totals& t) {
  const int x = kTotalsLeft;
  writeRight(67, kWeakTop, color::lightCyan, "This week");
  writeRight(79, kWeakTop, color::lightCyan, "Week before");
  // The columns a figure has: this week's between the longest label and
  // column 67, the week before's from column 69; beyond that cut down.
  struct Width {
    size_t now, before;
  };
  constexpr Width kFigure{7, 11}, kMinutes{7 - 4, 11 - 4};
  // A week without a completed line has no speed; one without a key struck
  // no accuracy either.
  auto speed = [](const stats::PeriodFigures& p, size_t width) {
    return p.keysPerMinute > 0 ? fitted(p.keysPerMinute, width) : std::string("-");
  };
  auto accuracy = [](const stats::PeriodFigures& p) {
    return p.scoredKeys > 0 ? std::to_string(p.accuracy) + "%" : std::string("-");
  };
  auto minutes = [](double seconds, size_t width) {
    return fitted(static_cast<uint64_t>(seconds) / 60, width) + " min";
  };
  struct Row {
    const char* label;
    std::string now, before;
  } rows[] = {
      {"Lines", fitted(t.thisWeek.lines, kFigure.now), fitted(t.weekBefore.lines, kFigure.before)},
      {"Keys", fitted(t.thisWeek.strikes, kFigure.now),
       fitted(t.weekBefore.strikes, kFigure.before)},
      {"Keys/min", speed(t.thisWeek, kFigure.now), speed(t.weekBefore, kFigure.before)},
      {"Accuracy", accuracy(t.thisWeek), accuracy(t.weekBefore)},
      {"Time", minutes(t.thisWeek.seconds, kMinutes.now),
       minutes(t.weekBefore.seconds, kMinutes.before)},
  };
  int y = kWeakTop + 1;
  for (const Row& r : rows) {
    write(x, y, color::lightGrey, r.label);
    writeRight(67, y, color::white, r.now);
    writeRight(79, y, color::white, r.before);
    ++y;
  }
}

void drawTitle(uint32_t totalSeconds, const stats::Totals* totals) {
  write(2, 1, color::yellow, "Statistics");
  const Hms t = splitSeconds(totalSeconds);
  std::string line = "Practice time " + std::to_string(t.hours) + " Hr " +
                     std::to_string(t.minutes) + " Min " + std::to_string(t.seconds) + " Sec";
  // Up to column 79; lines and keys past what fits are cut down, never cut off.
  constexpr size_t kWidth = 66;
  if (totals != nullptr) {
    const std::string full = line + ", " + std::to_string(totals->all.lines) + " lines, " +
                             std::to_string(totals->all.strikes) + " keys";
    line = full.size() <= kWidth ? full
                                 : line + ", " + shortNumber(totals->all.lines) + " lines, " +
                                       shortNumber(totals->all.strikes) + " keys";
  }
  write(14, 1, color::lightCyan, line.substr(0, kWidth));
  write(2, 25, color::lightGrey, "Press any key to leave.");
}

// The screen as it is said: the practice time, this week's speed and
// accuracy, the three weakest keys.
std::string spokenSummary(uint32_t totalSeconds, const stats::Totals* totals,
                          const std::vector<Key>& keys) {
  std::string said = "Statistics. Practice time " + spokenTime(totalSeconds) + ".";
  if (totals == nullptr) return said + " No statistics yet. Press any key to leave.";
  const stats::PeriodFigures& week = totals->thisWeek;
  said += " This week " + std::to_string(static_cast<uint64_t>(week.seconds) / 60) + " minutes";
  if (week.keysPerMinute > 0)
    said += ", " + std::to_string(week.keysPerMinute) + " keys a minute, " +
            std::to_string(week.accuracy) + " percent";
  said += ".";
  const std::vector<const Key*> ranked = weakestFirst(keys);
  if (ranked.empty()) {
    said += " Not enough strikes yet.";
  } else {
    said += " Weakest keys:";
    for (size_t i = 0; i < ranked.size() && i < 3; ++i) {
      char32_t c = ranked[i]->chars.empty() ? U' ' : ranked[i]->chars.front();
      // A letter key by its letter, not as a capital.
      if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
      said += (i == 0 ? " " : ", ") + speech::nameOf(c);
    }
    said += ".";
  }
  return said + " Press any key to leave.";
}

// What became of an exam's result, as the learner's results say it.
std::string examStateText(const stats::ExamResultState& state) {
  if (state.sent) return "sent";
  if (!state.refused.empty()) return "refused: " + state.refused;
  return "will be sent";
}

// Below the tests: the latest exams' results, when there are any.
constexpr int kExamsTop = 16;
constexpr size_t kExamRows = 6;

std::string examsPart(const stats::Store& store) {
  const std::vector<stats::ExamResultRow> exams = store.examResults(kExamRows);
  if (exams.empty()) return {};
  write(4, kExamsTop, color::lightCyan,
        "Exam                          Net WPM   Accuracy   On          Result");
  std::string said = " Exams:";
  int y = kExamsTop + 1;
  for (const stats::ExamResultRow& e : exams) {
    const std::string state = examStateText(e.state);
    classscreen::writeName(4, y, color::white, e.title, 28);
    writeRight(40, y, color::yellow, std::to_string(static_cast<long>(e.netWpm)));
    writeRight(51, y, color::lightGrey, std::to_string(static_cast<long>(e.accuracy)) + "%");
    write(55, y, color::lightGrey, stats::dateText(stats::dayOf(e.whenUtc)));
    write(67, y, e.state.refused.empty() ? color::lightGrey : color::lightRed, state);
    said += " " + e.title + ": " + std::to_string(static_cast<long>(e.netWpm)) +
            " words a minute, " + state + ".";
    ++y;
  }
  return said;
}

// The second page: the speed tests of the last 30 days, a row a kind.
bool testsPage(const stats::Store& store) {
  setColor(color::lightGrey);
  clearScreen();
  write(2, 1, color::yellow, "Statistics");
  write(14, 1, color::lightCyan, "Speed tests of the last 30 days");
  write(2, 25, color::lightGrey, "Tab the first page, any other key to leave.");
  const std::vector<stats::TestSummary> kinds =
      store.testSummaries(calendarSeconds() - 30 * stats::kDaySeconds, 10);
  std::string said = "Statistics. Speed tests of the last 30 days.";
  if (kinds.empty()) {
    write(4, 4, color::yellow, "No speed tests yet.");
    write(4, 5, color::lightGrey, "Press W on the main menu, or start morvane --test.");
    said += " No speed tests yet.";
  } else {
    write(4, 3, color::lightCyan,
          "Test                          Tests   Best WPM   Last WPM   Last on");
    int y = 4;
    for (const stats::TestSummary& k : kinds) {
      const std::string kind = stats::kindText(k.kind);
      write(4, y, color::white, kind.substr(0, 28));
      writeRight(38, y, color::lightGrey, std::to_string(k.tests));
      writeRight(49, y, color::yellow, std::to_string(static_cast<long>(k.best)));
      writeRight(60, y, color::white, std::to_string(static_cast<long>(k.last)));
      write(64, y, color::lightGrey, stats::dateText(stats::dayOf(k.lastUtc)));
      said += " " + kind + ": best " + std::to_string(static_cast<long>(k.best)) + ", last " +
              std::to_string(static_cast<long>(k.last)) + " words a minute.";
      ++y;
    }
  }
  said += examsPart(store);
  speech::say(said + " Tab for the first page, any other key to leave.", speech::Cut::yes);
  return !store.failed();
}

void drawEmpty() {
  write(4, 4, color::yellow, "No statistics yet.");
  write(4, 5, color::lightGrey,
        "Every line you practise in the tutor (course, letter, sentence or text)");
  write(4, 6, color::lightGrey,
        "is kept beside your record: how fast and how well you typed it, and");
  write(4, 7, color::lightGrey,
        "each key you struck. Practise a few lines, then look again: your weak");
  write(4, 8, color::lightGrey,
        "keys will show on the keyboard below, and your progress in a chart.");
}

}  // namespace

namespace {

// The lines of the session's course file, as the course counts them; 0
// when it cannot be read.
size_t courseLineCount(const Session& session) {
  std::ifstream course;
  if (!session.openData(course, session.files().course)) return 0;
  sampleStore store(course);
  store.loadSamples();
  return store.lineCount();
}

}  // namespace

bool showStatisticsScreen(const Session& session, const StatisticsShown& shown,
                          std::string& failure) {
  setColor(color::lightGrey);
  clearScreen();
  stats::Store store(session.databasePath(), stats::Store::Access::read);
  if (!store.opened() && store.failed()) {
    failure = store.failure();
    return false;
  }
  // The first page, as it always was; false when the store failed.
  const auto firstPage = [&]() {
    setColor(color::lightGrey);
    clearScreen();
    std::vector<Key> keys = keysOfTemplate();
    drawGoalRow(store.goal(calendarSeconds()), shown.coursePosition, courseLineCount(session));
    if (store.lineCount() == 0) {
      drawTitle(shown.totalSeconds, nullptr);
      drawEmpty();
      drawHeatMap(keys);  // every key dim: not practised yet
      speech::say(spokenSummary(shown.totalSeconds, nullptr, keys), speech::Cut::yes);
      return true;
    }
    for (Key& k : keys) k.figures = store.keyFigures(k.chars, kWindow);
    const int64_t now = calendarSeconds();
    const stats::Totals totals = store.totals(now);
    drawTitle(shown.totalSeconds, &totals);
    drawChart(store.days(kDays, now));
    drawScale();
    drawHeatMap(keys);
    drawBest(store.lineBests());
    drawWeakest(keys);
    drawPairs(store.weakestPairs(5, stats::kPairWindow, kMinStrikes));
    drawWeeks(totals);
    speech::say(spokenSummary(shown.totalSeconds, &totals, keys), speech::Cut::yes);
    return !store.failed();
  };
  if (!firstPage()) {
    failure = store.failure();
    return false;
  }
  // Tab turns to the speed tests and back; any other key leaves, an
  // extended one taken whole.
  for (bool first = true;;) {
    gotoXY(25, 25);
    const int code = getKey();
    if (code == 0) {
      getKey();
      break;
    }
    if (code != keycode::tab) break;
    first = !first;
    if (first ? !firstPage() : !testsPage(store)) {
      failure = store.failure();
      return false;
    }
  }
  return true;
}

void showStatistics(Session& session) {
  setColor(color::lightGrey);
  clearScreen();
  session.loadTemplate();
  session.readRecord();
  std::string failure;
  if (!showStatisticsScreen(session, {session.totalSeconds, session.coursePosition}, failure))
    console::exitProgram(1, "morvane: can not read the statistics: " + failure);
  setBackground(color::black);
  setColor(color::lightGrey);
  clearScreen();
}

ProgramResult runStatsScreen(const std::vector<std::string>& positional) {
  return runInSession(positional, showStatistics);
}
