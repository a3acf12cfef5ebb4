/*
 * Sets, lists and closes exams on the class server, and reads the times and texts that this takes.
 * parseExamTime turns a written time into UTC seconds, and readExamText checks a file character by
 * character against the loaded keyboard layout. runExamSet finishes its local checks before it
 * connects, and must load the template before reading the text. Messages about failures go to
 * standard error, with status 2 for input that is refused and 1 for a file or server that fails.
 */
#include "shell/examcommands.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>

#include "base/printable.h"
#include "base/utf8.h"
#include "classroom/classname.h"
#include "classroom/exams.h"
#include "classroom/pgclient.h"
#include "keyboard/keytable.h"
#include "shell/datafiles.h"

namespace {

constexpr int64_t kDaySeconds = 24 * 60 * 60;
// An exam closes this long after it opens unless --closes says otherwise.
constexpr int64_t kDefaultExamDays = 7;
// A file of more bytes than this can hold no exam: every character of the
// longest text in four bytes, and a line break and a few blanks a line.
constexpr std::streamsize kMostFileBytes =
    4 * static_cast<std::streamsize>(stats::kExamTextLimit) + 256 * 1024;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  // The year is counted from March, so that a leap day falls at its end and January and February
  // belong to the year before. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe
  // 135080; 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2 ? 1 : 0;
  // Division rounds towards zero, so negative years are shifted by 399 to round down; yoe then
  // stays within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // March is month 0 and February 11. The fraction gives the days before each month: 0 for March,
  // 155 / 5 = 31 for April, 308 / 5 = 61 for May.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The month must already be known to lie in 1 to 12, since it indexes the table. By the leap rule
// 2000 has a 29 February and 1900 has none.
int daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// Reads a text piece by piece: fixed counts of digits and single marks.
struct Reader {
  // A reference and no copy: the text must outlive the Reader.
  const std::string& text;
  size_t at = 0;
  // The position moves only when all the digits are there, so a failed call can be followed by
  // another attempt at the same place; out may already have been changed.
  bool digits(size_t count, int& out) {
    if (at + count > text.size()) return false;
    out = 0;
    for (size_t i = 0; i < count; ++i) {
      const char c = text[at + i];
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    at += count;
    return true;
  }
  // Steps over one character if it is among those given. At the end of the text it answers false,
  // so callers need no length test of their own.
  bool mark(std::string_view any) {
    if (at < text.size() && any.find(text[at]) != std::string_view::npos) {
      ++at;
      return true;
    }
    return false;
  }
  bool done() const { return at == text.size(); }
};

}  // namespace

// Takes forms such as `2030-05-01T09:30`, with seconds and a fraction if wanted, then nothing, `Z`
// or an offset. Without a zone the time is the machine's local time. The result is in UTC seconds,
// or nullopt when any part is malformed or out of range.
std::optional<int64_t> parseExamTime(const std::string& text) {
  Reader r{text};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!r.digits(4, year) || !r.mark("-") || !r.digits(2, month) || !r.mark("-") ||
      !r.digits(2, day) || !r.mark("Tt ") || !r.digits(2, hour) || !r.mark(":") ||
      !r.digits(2, minute))
    return std::nullopt;
  if (r.mark(":")) {
    if (!r.digits(2, second)) return std::nullopt;
    if (r.mark(".,")) {
      int digit = 0;
      if (!r.digits(1, digit)) return std::nullopt;
      // Further digits of the fraction are read and dropped: the result keeps whole seconds.
      while (r.digits(1, digit)) {
      }
    }
  }
  // The month is tested before daysInMonth uses it, so the order of these conditions matters. A
  // leap second written as 60 is refused.
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
      hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  // The clock reading as if it were UTC: 1970-01-02 01:00 gives (1 * 24 + 1) * 3600 = 90000. The
  // zone is applied further down, and the local branch does not use this value.
  const int64_t wall = (daysFromCivil(year, month, day) * 24 + hour) * 3600 + minute * 60 + second;
  if (r.done()) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value leaves it to mktime to find out whether summer time is in force on that
    // date.
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    std::tm back{};
    if (t == static_cast<std::time_t>(-1) || localtime_r(&t, &back) == nullptr) return std::nullopt;
    // A time the clocks skip in spring comes back as another.
    if (back.tm_year != year - 1900 || back.tm_mon != month - 1 || back.tm_mday != day ||
        back.tm_hour != hour || back.tm_min != minute)
      return std::nullopt;
    return static_cast<int64_t>(t);
  }
  if (r.mark("Zz")) return r.done() ? std::optional<int64_t>(wall) : std::nullopt;
  // The sign is looked at before mark steps over it, because mark does not tell which character it
  // met.
  const bool west = r.at < text.size() && text[r.at] == '-';
  if (!r.mark("+-")) return std::nullopt;
  int offsetHours = 0, offsetMinutes = 0;
  if (!r.digits(2, offsetHours)) return std::nullopt;
  if (!r.done()) {
    // The colon is optional, so `+02`, `+0200` and `+02:00` mean the same, while `+02:` fails for
    // want of minutes.
    r.mark(":");
    if (!r.digits(2, offsetMinutes) || !r.done()) return std::nullopt;
  }
  if (offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
  const int64_t offset = (offsetHours * 60 + offsetMinutes) * 60;
  // An offset says how far the clock is ahead of UTC, so it is taken off: 12:00+02:00 is 10:00
  // UTC, and 12:00-05:00 is 17:00 UTC.
  return west ? wall + offset : wall - offset;
}

// Shows local time without seconds or zone, in a form parseExamTime reads; a time that can not be
// converted becomes `?`.
std::string examTimeText(int64_t utc) {
  const auto t = static_cast<std::time_t>(utc);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return "?";
  char out[32];
  return std::strftime(out, sizeof out, "%Y-%m-%d %H:%M", &local) > 0 ? std::string(out) : "?";
}

ExamText readExamText(const std::string& path, const std::string& layout) {
  ExamText text;
  // Drops the lines gathered so far, so a refused text never carries a part of itself. Status 1
  // stands for a file that can not be read, 2 for content an exam can not have.
  const auto refuse = [&](int status, const std::string& why) {
    text.lines.clear();
    text.status = status;
    text.refusal = "morvane: " + printable(path) + why;
    return text;
  };
  std::ifstream in;
  if (!openInput(in, path)) return refuse(1, ": can not be read");
  // A plain file (openInput): its length is known before it is read.
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  in.seekg(0);
  if (length < 0 || !in) return refuse(1, ": can not be read");
  // Tested before the buffer is made, so an oversized file costs no memory.
  if (length > kMostFileBytes)
    return refuse(
        2, " is longer than an exam's " + std::to_string(stats::kExamTextLimit) + " characters");
  std::string bytes(static_cast<size_t>(length), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(length));
  // Fewer bytes than measured means the read failed or the file shrank meanwhile.
  if (in.gcount() != static_cast<std::streamsize>(length)) return refuse(1, ": can not be read");
  size_t number = 0;
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    // Stepping past the line break means a final one adds no empty line: `a\n` gives one line,
    // while `a\n\nb` gives three.
    at = end + 1;
    ++number;
    // Takes off the carriage return of a CR LF line end; any other one is refused below as a
    // control character.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = " line " + std::to_string(number) + " ";
    size_t count = 0;
    // i moves by bytes and count by characters, so a two-byte `é` counts once. Refusing a length
    // of 0 also keeps the loop from standing still.
    for (size_t i = 0; i < line.size(); ++count) {
      const auto d = utf8::decodeAt(line, i);
      if (!d || d->incomplete || d->length == 0) return refuse(2, where + "is not valid UTF-8");
      const char32_t c = d->codePoint;
      // Comes before the layout test, so that a tab or control character is named as such and not
      // reported as a missing key.
      if (c < 0x20 || c == 0x7F || utf8::isC1(c))
        return refuse(2, where + (c == '\t' ? "holds a tab" : "holds a control character"));
      if (!keyboardTypes(c)) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        return refuse(2, where + "holds '" + printable(line.substr(i, d->length)) + "' (" + code +
                             "), which the layout " + printable(layout) + " can not type");
      }
      i += d->length;
    }
    // The count includes blanks at the end of the line, which are removed only afterwards.
    if (count > stats::kExamLineLimit)
      return refuse(
          2, where + "is longer than " + std::to_string(stats::kExamLineLimit) + " characters");
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text.lines.push_back(std::move(line));
  }
  while (!text.lines.empty() && text.lines.back().empty()) text.lines.pop_back();
  if (text.lines.empty() ||
      std::all_of(text.lines.begin(), text.lines.end(), [](const std::string& l) {
        return l.find_first_not_of(' ') == std::string::npos;
      }))
    return refuse(2, ": has nothing to type");
  // As the server counts the text: its characters and a line break between lines.
  size_t characters = text.lines.size() - 1;
  // Bytes of the form 10xxxxxx continue a character and are not counted. Three lines of five
  // characters make 15 and two line breaks, 17 in all.
  for (const std::string& line : text.lines)
    for (const char c : line) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  if (characters > stats::kExamTextLimit)
    return refuse(
        2, " is longer than an exam's " + std::to_string(stats::kExamTextLimit) + " characters");
  return text;
}

// Without a slash, npos + 1 wraps to 0 and the whole path is the name. Only the last extension
// goes: `texts/mid.term.txt` gives `mid.term`, and `.exam` stays whole because its dot comes
// first.
std::string defaultExamTitle(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

namespace {

// On success the caller goes on with the open connection. The message passes the connection string
// through shownConninfo, since such a string can hold a password.
bool connected(stats::PgConnection& server, const std::string& conninfo) {
  if (server.connect(conninfo)) return true;
  std::cerr << "morvane: can not reach the class server (" << stats::shownConninfo(conninfo)
            << "): " << server.error() << "\n";
  return false;
}

int refused(const std::string& message) {
  std::cerr << message << "\nTry 'morvane --help' for more information.\n";
  return 2;
}

}  // namespace

int runExamSet(const CommandLine& cl) {
  const ExamOptions& o = cl.exam;
  const std::string layout = cl.named.templ.empty() ? filesOf({}).templ : cl.named.templ;
  // Fills the key table that the check of the text depends on; with no template named, the default
  // one is used.
  const TemplateLoad load = loadKeyTemplate(layout);
  if (!load.loaded) {
    std::cerr << "morvane: " << load.message << "\n";
    return 1;
  }
  const ExamText text = readExamText(o.file, layout);
  if (text.status != 0) {
    std::cerr << text.refusal << "\n";
    return text.status;
  }
  std::string title = o.title;
  if (title.empty()) {
    title = defaultExamTitle(o.file);
    // A file name may break the rules for titles, so the one derived from it is tested here, and
    // the message points to --title.
    const std::string fault = stats::titleFault(title, stats::kExamTitleLimit);
    if (!fault.empty())
      return refused("morvane: the file's name '" + printable(title) +
                     "' makes no exam title (it " + fault + "): give one with --title");
  }
  // Read once, so that the default opening and the test for a past closing use the same moment.
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  stats::NewExam exam;
  exam.className = cl.server.className;
  exam.title = title;
  exam.minutes = o.minutes;
  exam.lines = text.lines;
  exam.opensUtc = o.opensUtc.value_or(now);
  // The default runs from the opening, not from now: 7 * 86400 = 604800 seconds later. An exam
  // opened three days ago has four left, but one opened ten days ago is refused below as past.
  exam.closesUtc = o.closesUtc.value_or(exam.opensUtc + kDefaultExamDays * kDaySeconds);
  if (exam.closesUtc <= now)
    return refused(o.closesUtc
                       ? "morvane: --closes " + printable(o.closesText) + " is past"
                       : "morvane: the exam would close " + std::to_string(kDefaultExamDays) +
                             " days after --opens " + printable(o.opensText) + ", which is past");
  stats::PgConnection server;
  if (!connected(server, cl.server.conninfo)) return 1;
  const stats::ExamSet set = stats::setExam(server, exam);
  if (!set.ok) {
    std::cerr << "morvane: can not set the exam on the class server ("
              << stats::shownConninfo(cl.server.conninfo) << "): " << set.error << "\n";
    return 1;
  }
  // The bare number is all that goes to standard output, so a script can pick it up.
  return writeStandardOutput(std::to_string(set.id) + "\n");
}

int runExamList(const CommandLine& cl) {
  stats::PgConnection server;
  if (!connected(server, cl.server.conninfo)) return 1;
  const stats::ExamList list = stats::listExams(server, cl.server.className);
  if (!list.ok) {
    std::cerr << "morvane: can not read the exams (" << stats::shownConninfo(cl.server.conninfo)
              << "): " << list.error << "\n";
    return 1;
  }
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  std::string out;
  for (const stats::Exam& e : list.exams) {
    // Both ends belong to the open time: an exam is still open in the very second of closesUtc.
    const char* state = now < e.opensUtc ? "not open yet" : now <= e.closesUtc ? "open" : "closed";
    out += std::to_string(e.id) + '\t' + state + '\t' + examTimeText(e.opensUtc) + '\t' +
           examTimeText(e.closesUtc) + '\t' + std::to_string(e.minutes) + " min\t" +
           std::to_string(e.results) + (e.results == 1 ? " result\t" : " results\t") +
           printable(e.title) + '\n';
  }
  return writeStandardOutput(out);
}

int runExamClose(const CommandLine& cl) {
  stats::PgConnection server;
  if (!connected(server, cl.server.conninfo)) return 1;
  const stats::ExamClose c = stats::closeExam(server, cl.exam.id);
  const std::string number = std::to_string(cl.exam.id);
  switch (c.outcome) {
    case stats::ExamClose::Outcome::closed:
      return writeStandardOutput("morvane: exam " + number + " is closed (" +
                                 examTimeText(c.closesUtc) + ")\n");
    // Closing an exam a second time is no failure: it reports the closing time the server gave and
    // ends like the first.
    case stats::ExamClose::Outcome::alreadyClosed:
      return writeStandardOutput("morvane: exam " + number + " had already closed (" +
                                 examTimeText(c.closesUtc) + ")\n");
    case stats::ExamClose::Outcome::noSuchExam:
      std::cerr << "morvane: the class server has no exam " << number << "\n";
      return 1;
    // Leaves the switch for the message below, which adds the server's own error.
    case stats::ExamClose::Outcome::failed:
      break;
  }
  std::cerr << "morvane: can not close exam " << number << " ("
            << stats::shownConninfo(cl.server.conninfo) << "): " << c.error << "\n";
  return 1;
}
