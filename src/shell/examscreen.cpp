/*
 * Reads an exam's results from the class server once and shows them as a scrolling table.
 * runExamReport connects and fetches the report, and answers a failure with a status and a message
 * before it touches the screen. showExamReport then redraws everything through draw and drawRow
 * until classscreen::scroll ends the loop. The report and the time stay fixed meanwhile, so only
 * the index of the first row shown changes.
 */
#include "shell/examscreen.h"

#include <cstdio>
#include <ctime>
#include <string_view>

#include "console/colors.h"
#include "console/console.h"
#include "console/platform.h"
#include "shell/classscreen.h"
#include "shell/examcommands.h"
#include "shell/screens.h"

namespace {

using classscreen::kFirstRow;
using classscreen::kHeadRow;
using classscreen::kLegendRow;
using classscreen::kRows;
using examscreen::kLateColumn;
using screen::write;
using screen::writeRight;

constexpr std::string_view kTitle = "Exam report";
constexpr std::string_view kLegend =
    "Fastest net WPM first.  L sent late, in the grace after the close";
constexpr std::string_view kNotTaken = "not taken";
constexpr std::string_view kEmpty = "No results, and no learner of the class practised in 28 days.";

// A figure with `decimals` places, or "?" for one no test gives.
std::string figure(double v, int decimals) {
  // Written as a negated range so that a NaN, which fails both comparisons, gives "?" too. The
  // upper bound keeps the text well inside the 32 bytes with the one or no decimals used here.
  if (!(v >= 0 && v < 1e7)) return "?";
  char out[32];
  std::snprintf(out, sizeof out, "%.*f", decimals, v);
  return out;
}

// "01-18 09:42": a result's arrival, local time, without the year.
std::string sentText(int64_t utc) {
  const std::string full = examTimeText(utc);
  // Drops the five characters of "2027-". The length is checked first because substr throws when
  // it starts past the end of the text.
  return full.size() > 5 ? full.substr(5) : full;
}

// The headings in draw repeat these column numbers, so the two must change together. For a learner
// who has not taken the exam the figures are not read at all.
void drawRow(const stats::ExamReportRow& row, int y) {
  classscreen::writeName(2, y, row.taken ? color::white : color::lightGrey, row.learner, 15);
  if (!row.taken) {
    write(19, y, color::lightGrey, kNotTaken);
    return;
  }
  const stats::TestRecord& t = row.result;
  writeRight(22, y, color::yellow, figure(t.netWpm, 1));
  writeRight(28, y, color::white, figure(t.rawWpm, 1));
  writeRight(34, y, color::white, figure(t.accuracy, 0));
  writeRight(40, y, color::white, figure(t.consistency, 0));
  writeRight(46, y, color::white, std::to_string(t.correct));
  writeRight(52, y, color::white, std::to_string(t.incorrect));
  writeRight(58, y, color::white, std::to_string(t.extra));
  writeRight(65, y, color::white, std::to_string(t.missed));
  write(67, y, color::white, sentText(row.receivedUtc));
  write(kLateColumn, y, color::lightRed, row.late ? "L" : "");
}

void draw(const stats::ExamReport& report, const std::string& server, int64_t nowUtc, size_t top) {
  setColor(color::lightGrey);
  clearScreen();
  const stats::Exam& e = report.exam;
  write(2, 1, color::yellow, kTitle);
  classscreen::writeName(16, 1, color::lightCyan,
                         "Exam " + std::to_string(e.id) + ": " + e.title + ", class " +
                             e.className + ", " + std::to_string(e.minutes) + " min",
                         63);
  // Counted over the whole report, not just the rows on screen: 20 rows with 14 taken read "14
  // taken, 6 not".
  size_t taken = 0;
  for (const stats::ExamReportRow& r : report.rows) taken += r.taken ? 1 : 0;
  // Both ends count as open: for an exam from 1000 to 4600, 999 is "not open yet", 1000 and 4600
  // are "open" and 4601 is "closed".
  const char* state = nowUtc < e.opensUtc     ? "not open yet"
                      : nowUtc <= e.closesUtc ? "open"
                                              : "closed";
  classscreen::writeName(2, 2, color::lightGrey,
                         examTimeText(e.opensUtc) + " to " + examTimeText(e.closesUtc) + " (" +
                             state + "), " + std::to_string(taken) + " taken, " +
                             std::to_string(report.rows.size() - taken) + " not   " + server,
                         77);
  write(2, kHeadRow, color::lightCyan, "Learner");
  writeRight(22, kHeadRow, color::lightCyan, "Net");
  writeRight(28, kHeadRow, color::lightCyan, "Raw");
  writeRight(34, kHeadRow, color::lightCyan, "Acc%");
  writeRight(40, kHeadRow, color::lightCyan, "Cons%");
  writeRight(46, kHeadRow, color::lightCyan, "Right");
  writeRight(52, kHeadRow, color::lightCyan, "Wrong");
  writeRight(58, kHeadRow, color::lightCyan, "Extra");
  writeRight(65, kHeadRow, color::lightCyan, "Missed");
  write(67, kHeadRow, color::lightCyan, "Sent");
  write(kLateColumn, kHeadRow, color::lightCyan, "L");
  if (report.rows.empty()) write(2, kFirstRow, color::lightGrey, kEmpty);
  // Stops at the end of the report or after kRows rows, whichever comes first. With top at 5,
  // report row 5 lands on kFirstRow and row 6 below it.
  for (size_t i = top; i < report.rows.size() && i < top + kRows; ++i)
    drawRow(report.rows[i], kFirstRow + static_cast<int>(i - top));
  write(2, kLegendRow, color::lightGrey, kLegend);
  classscreen::drawKeys(top, report.rows.size());
}

}  // namespace

ProgramResult showExamReport(const stats::ExamReport& report, const std::string& server,
                             int64_t nowUtc) {
  size_t top = 0;
  // Draws before it asks for a key, so an empty report is shown as well; scroll takes top by
  // reference and moves it for the next round.
  do {
    draw(report, server, nowUtc, top);
  } while (classscreen::scroll(top, report.rows.size()));
  // The colours are put back before the clearing, so that the screen is not left in the blue that
  // runExamReport set.
  setBackground(color::black);
  setColor(color::lightGrey);
  clearScreen();
  return {};
}

ProgramResult runExamReport(const std::string& conninfo, int64_t id) {
  const std::string shown = stats::shownConninfo(conninfo);
  stats::PgConnection server;
  if (!server.connect(conninfo))
    return {1, "morvane: can not reach the class server (" + shown + "): " + server.error()};
  // The exam's times are the server's, so the clock to read them by is the
  // system's.
  const auto now = static_cast<int64_t>(std::time(nullptr));
  const stats::ExamReport report = stats::readExamReport(server, id, now);
  // Tested before `found`, since a read that failed can not tell whether the exam exists.
  if (!report.ok)
    return {1, "morvane: can not read the exam's report (" + shown + "): " + report.error};
  if (!report.found)
    return {1, "morvane: the class server has no exam " + std::to_string(id) +
                   " that this role may read (" + shown + ")"};
  try {
    setBackground(color::blue);
    return showExamReport(report, shown, now);
  } catch (const Interrupted& e) {
    // 128 plus the signal's number is the shell's convention: SIGINT, 2, gives 130.
    return {128 + e.signal, {}};
  }
}
