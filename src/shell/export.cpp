#include "shell/export.h"

#include <cstdio>
#include <ctime>
#include <iostream>
#include <string_view>

#include "base/cp437.h"
#include "base/printable.h"
#include "base/utf8.h"
#include "shell/program.h"
#include "stats/linecodec.h"

namespace {

using stats::linecodec::Exported;
using stats::linecodec::exportedName;
using stats::linecodec::ExportFigures;
using stats::linecodec::exportFiguresOf;
using stats::linecodec::Field;
using stats::linecodec::fields;
using stats::linecodec::StrikeField;
using stats::linecodec::strikeFields;

// Flushed to standard output in pieces of about this size, so a long
// history is never held whole.
constexpr size_t kChunk = 64 * 1024;

// A character of a strike as UTF-8. Nothing expected (past the end of an
// empty line) is left out; a value that is no character (past U+10FFFF, a
// surrogate, a negative number read back) is U+FFFD, one for each.
void appendCharacter(std::string& out, char32_t codePoint) {
  constexpr char32_t kReplacement = 0xFFFD;
  if (codePoint == 0) return;
  const bool character = codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
  cp437::appendUtf8(out, character ? codePoint : kReplacement);
}

void appendHex(std::string& out, unsigned char c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[c >> 4];
  out += kDigits[c & 15];
}

// A CSV field. Quoted when it holds a comma, a quote, a line break or
// another control character, or starts or ends with a blank; quotes doubled.
// Control characters (C0, DEL, C1) and bytes that belong to no UTF-8
// character are written as \xHH a byte and a backslash as \\, so that the
// file can be shown on a terminal and read back byte for byte. A text that
// a spreadsheet would take for a formula starts with a ', and so does one
// that starts with ' itself, so that the guard is never taken for the text.
std::string csvField(const std::string& value, bool text = true) {
  bool quote = !value.empty() && (value.front() == ' ' || value.back() == ' ');
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ',' || c == '"' || c < 32 || c == 127) quote = true;
  }
  std::string out = quote ? "\"" : "";
  if (text && !value.empty() &&
      std::string_view("=+-@\t\r'").find(value.front()) != std::string_view::npos)
    out += '\'';
  for (size_t i = 0; i < value.size();) {
    const auto c = static_cast<unsigned char>(value[i]);
    const auto d = utf8::decodeAt(value, i);
    if (!d || d->incomplete || c < 32 || c == 127 || utf8::isC1(d->codePoint)) {
      const size_t n = d && !d->incomplete ? d->length : 1;
      for (size_t k = 0; k < n; ++k) appendHex(out, static_cast<unsigned char>(value[i + k]));
      i += n;
      continue;
    }
    if (c == '"') out += '"';
    if (c == '\\') out += '\\';
    out.append(value, i, d->length);
    i += d->length;
  }
  return quote ? out + "\"" : out;
}

// A JSON string of any bytes: bytes that belong to no UTF-8 character
// become U+FFFD; controls, C1 included, are escaped.
std::string jsonString(const std::string& raw) {
  const std::string value = utf8::valid(raw);
  std::string out = "\"";
  for (size_t i = 0; i < value.size();) {
    const auto d = utf8::decodeAt(value, i);
    const char32_t cp = d->codePoint;
    switch (cp) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (cp < 32 || cp == 127 || utf8::isC1(cp)) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(cp));
          out += esc;
        } else {
          out.append(value, i, d->length);
        }
    }
    i += d->length;
  }
  return out + "\"";
}

}  // namespace

std::string csvHeader() {
  std::string out = "line";
  for (const Field& f : fields())
    if (f.exported != nullptr) out += std::string(",") + exportedName(f);
  for (const StrikeField& f : strikeFields()) out += std::string(",") + f.name;
  return out + "\n";
}

namespace {

std::string csvValue(const Exported& v) {
  switch (v.as) {
    case Exported::As::number:
      return v.text;
    case Exported::As::text:
      return csvField(v.text);
    case Exported::As::nothing:
      break;
  }
  return {};
}

std::string jsonValue(const Exported& v) {
  switch (v.as) {
    case Exported::As::number:
      return v.text;
    case Exported::As::text:
      return jsonString(v.text);
    case Exported::As::nothing:
      break;
  }
  return "null";
}

// A strike field's value as exported: the character (nothing expected,
// past the end of an empty line, is left out) or the number.
void appendStrike(std::string& out, const StrikeField& f, const stats::KeyStrike& k) {
  if (f.character)
    appendCharacter(out, static_cast<char32_t>(f.get(k)));
  else
    out += std::to_string(f.get(k));
}

// Each strike field in one CSV column, each with its comma before it: the
// characters typed or expected one after the other, the numbers parted by
// blanks.
std::string csvStrikeColumns(const std::vector<stats::KeyStrike>& strikes) {
  std::string out;
  for (const StrikeField& f : strikeFields()) {
    std::string column;
    for (const auto& k : strikes) {
      if (!f.character && !column.empty()) column += ' ';
      appendStrike(column, f, k);
    }
    out += ',' + csvField(column, f.character);
  }
  return out;
}

// The JSON member "strikes" with its comma before it: one object a strike.
std::string jsonStrikes(const std::vector<stats::KeyStrike>& strikes) {
  std::string out = ",\"strikes\":[";
  bool first = true;
  for (const auto& k : strikes) {
    out += first ? "{" : ",{";
    first = false;
    bool firstField = true;
    for (const StrikeField& f : strikeFields()) {
      std::string value;
      appendStrike(value, f, k);
      out += (firstField ? "\"" : ",\"") + std::string(f.name) +
             "\":" + (f.character ? jsonString(value) : value);
      firstField = false;
    }
    out += "}";
  }
  return out + "]";
}

// The columns from `line` on; `id` already in its CSV or JSON form.
std::string csvColumns(const std::string& id, const stats::LineRecord& r) {
  const ExportFigures figures = exportFiguresOf(r);
  std::string out = id;
  for (const Field& f : fields())
    if (f.exported != nullptr) out += ',' + csvValue(f.exported(r, figures));
  return out + csvStrikeColumns(r.strikes) + '\n';
}

std::string jsonMembers(const std::string& id, const stats::LineRecord& r) {
  const ExportFigures figures = exportFiguresOf(r);
  std::string out = "\"line\":" + id;
  for (const Field& f : fields())
    if (f.exported != nullptr)
      out += ",\"" + std::string(exportedName(f)) + "\":" + jsonValue(f.exported(r, figures));
  return out + jsonStrikes(r.strikes);
}

}  // namespace

std::string csvRow(const stats::StoredLine& line) {
  return csvColumns(std::to_string(line.id), line.line);
}

std::string jsonRow(const stats::StoredLine& line) {
  std::string out = "{";
  out += jsonMembers(std::to_string(line.id), line.line);
  return out + "}\n";
}

std::string csvServerHeader() {
  std::string out = "learner,class,";
  return out + csvHeader();
}

std::string csvServerRow(const stats::ServerLine& line) {
  return csvField(line.learner) + ',' + csvField(line.className) + ',' +
         csvColumns(line.id, line.line);
}

std::string jsonServerRow(const stats::ServerLine& line) {
  std::string out = "{\"learner\":";
  out += jsonString(line.learner);
  out += ",\"class\":";
  out += jsonString(line.className);
  out += ',';
  out += jsonMembers(jsonString(line.id), line.line);
  return out + "}\n";
}

namespace {

Exported exportedFigure(double v) {
  char out[64];
  std::snprintf(out, sizeof out, "%.2f", v);
  return Exported{Exported::As::number, out};
}

Exported exportedWhole(uint32_t v) { return Exported{Exported::As::number, std::to_string(v)}; }

// A test's figures from its speed to its missed characters, as exported
// values, in order: a speed test's and an exam result's alike.
void appendTestFigures(const stats::TestRecord& t,
                       std::vector<std::pair<const char*, Exported>>& columns) {
  columns.insert(columns.end(), {
                                    {"net_wpm", exportedFigure(t.netWpm)},
                                    {"raw_wpm", exportedFigure(t.rawWpm)},
                                    {"accuracy", exportedFigure(t.accuracy)},
                                    {"consistency", exportedFigure(t.consistency)},
                                    {"correct", exportedWhole(t.correct)},
                                    {"incorrect", exportedWhole(t.incorrect)},
                                    {"extra", exportedWhole(t.extra)},
                                    {"missed", exportedWhole(t.missed)},
                                });
}

// A test's columns after its number, as exported values, in order.
std::vector<std::pair<const char*, Exported>> testColumns(const stats::StoredTest& stored) {
  const stats::TestRecord& t = stored.test;
  std::vector<std::pair<const char*, Exported>> columns = {
      {"uuid", Exported{Exported::As::text, stored.uuid}},
      {"when", stats::linecodec::exportedTime(t.whenUtc)},
      {"unit", Exported{Exported::As::text, stats::unitText(t.kind.unit)}},
      {"length", exportedWhole(t.kind.length)},
      {"text", Exported{Exported::As::text, t.kind.text}},
      {"seconds", stats::linecodec::exportedSeconds(t.seconds)},
  };
  appendTestFigures(t, columns);
  return columns;
}

// An exam result's columns after the exam's number, as exported values, in
// order; a learner who did not take it has their name and nothing else.
std::vector<std::pair<const char*, Exported>> examColumns(const stats::Exam& exam,
                                                          const stats::ExamReportRow& row) {
  const stats::TestRecord& t = row.result;
  const auto text = [](const std::string& v) { return Exported{Exported::As::text, v}; };
  const auto truth = [](bool v) { return Exported{Exported::As::number, v ? "true" : "false"}; };
  std::vector<std::pair<const char*, Exported>> columns = {
      {"class", text(exam.className)},
      {"title", text(exam.title)},
      {"learner", text(row.learner)},
      {"taken", truth(row.taken)},
  };
  std::vector<std::pair<const char*, Exported>> figures = {
      {"uuid", text(row.id)},
      {"when", stats::linecodec::exportedTime(t.whenUtc)},
      {"seconds", stats::linecodec::exportedSeconds(t.seconds)},
  };
  appendTestFigures(t, figures);
  figures.insert(figures.end(), {
                                    {"received", stats::linecodec::exportedTime(row.receivedUtc)},
                                    {"late", truth(row.late)},
                                });
  for (const auto& [name, value] : figures)
    columns.emplace_back(name, row.taken ? value : Exported{});
  return columns;
}

}  // namespace

std::string csvExamHeader() {
  std::string out = "exam";
  for (const auto& [name, value] : examColumns({}, {})) out += std::string(",") + name;
  for (const StrikeField& f : strikeFields()) out += std::string(",") + f.name;
  return out + "\n";
}

std::string csvExamRow(const stats::Exam& exam, const stats::ExamReportRow& row) {
  std::string out = std::to_string(exam.id);
  for (const auto& [name, value] : examColumns(exam, row)) out += ',' + csvValue(value);
  return out + csvStrikeColumns(row.result.strikes) + '\n';
}

std::string jsonExamRow(const stats::Exam& exam, const stats::ExamReportRow& row) {
  std::string out = "{\"exam\":" + std::to_string(exam.id);
  for (const auto& [name, value] : examColumns(exam, row))
    out += ",\"" + std::string(name) + "\":" + jsonValue(value);
  return out + jsonStrikes(row.result.strikes) + "}\n";
}

std::string csvTestHeader() {
  std::string out = "test";
  for (const auto& [name, value] : testColumns({})) out += std::string(",") + name;
  for (const StrikeField& f : strikeFields()) out += std::string(",") + f.name;
  return out + "\n";
}

std::string csvTestRow(const stats::StoredTest& test) {
  std::string out = std::to_string(test.id);
  for (const auto& [name, value] : testColumns(test)) out += ',' + csvValue(value);
  return out + csvStrikeColumns(test.test.strikes) + '\n';
}

std::string jsonTestRow(const stats::StoredTest& test) {
  std::string out = "{\"test\":" + std::to_string(test.id);
  for (const auto& [name, value] : testColumns(test))
    out += ",\"" + std::string(name) + "\":" + jsonValue(value);
  return out + jsonStrikes(test.test.strikes) + "}\n";
}

namespace {

// What the export writes, held until the database has been read to its end,
// so that a read failure leaves standard output empty rather than holding a
// history cut off at some line. Past a chunk it waits in an unnamed temporary
// file (the memory stays small however long the history); where none can be
// made, in memory.
class Spool {
 public:
  Spool() = default;
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;
  ~Spool() {
    if (file_ != nullptr) std::fclose(file_);
  }

  // False when the temporary file could not be written.
  bool add(const std::string& text) {
    held_ += text;
    if (held_.size() < kChunk) return true;
    if (file_ == nullptr && !triedFile_) {
      triedFile_ = true;
      file_ = std::tmpfile();
    }
    if (file_ == nullptr) return true;
    if (std::fwrite(held_.data(), 1, held_.size(), file_) != held_.size()) return false;
    held_.clear();
    return true;
  }

  // Writes everything to standard output: 0, or 1 with a message.
  int deliver() {
    if (file_ != nullptr) {
      if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) return unreadable();
      std::string piece(kChunk, '\0');
      for (;;) {
        const size_t n = std::fread(piece.data(), 1, piece.size(), file_);
        if (n == 0) break;
        if (writeStandardOutput(piece.substr(0, n)) != 0) return 1;
      }
      if (std::ferror(file_)) return unreadable();
    }
    return writeStandardOutput(held_);
  }

 private:
  static int unreadable() {
    std::cerr << "morvane: can not read back the export's temporary file\n";
    return 1;
  }

  std::string held_;
  std::FILE* file_ = nullptr;
  bool triedFile_ = false;
};

}  // namespace

int runExport(const std::string& format, const std::vector<std::string>& positional, bool tests) {
  const std::string record = positional.empty() ? filesOf({}).record : positional[0];
  stats::Store store(stats::databasePathFor(record), stats::Store::Access::read);
  if (!store.exists()) {
    std::cerr << "morvane: no statistics yet: " << printable(store.path())
              << " does not exist (every line practised is kept there)\n";
    return 1;
  }
  if (!store.opened() && store.failed()) {
    std::cerr << "morvane: can not read the statistics: " << store.failure() << "\n";
    return 1;
  }
  const bool csv = format == "csv";
  Spool out;
  bool held = out.add(csv ? (tests ? csvTestHeader() : csvHeader()) : std::string());
  const bool read = tests ? store.forEachTest([&](const stats::StoredTest& test) {
    held = held && out.add(csv ? csvTestRow(test) : jsonTestRow(test));
    return held;
  })
                          : store.forEachLine([&](const stats::StoredLine& line) {
                              held = held && out.add(csv ? csvRow(line) : jsonRow(line));
                              return held;
                            });
  if (!held) {
    std::cerr << "morvane: can not write the export's temporary file\n";
    return 1;
  }
  if (!read) {
    std::cerr << "morvane: can not read the statistics: " << store.failure() << "\n";
    return 1;
  }
  return out.deliver();
}

int runServerExport(const std::string& format, const std::string& conninfo,
                    const std::string& className) {
  stats::PgConnection server;
  if (!server.connect(conninfo)) {
    std::cerr << "morvane: can not reach the class server (" << stats::shownConninfo(conninfo)
              << "): " << server.error() << "\n";
    return 1;
  }
  const bool csv = format == "csv";
  std::string out = csv ? csvServerHeader() : std::string();
  int status = 0;
  std::string error;
  const bool read = stats::forEachServerLine(
      server,
      [&](const stats::ServerLine& line) {
        out += csv ? csvServerRow(line) : jsonServerRow(line);
        if (out.size() >= kChunk) {
          status = writeStandardOutput(out);
          out.clear();
        }
        return status == 0;
      },
      error, className);
  if (status != 0) return status;
  if (writeStandardOutput(out) != 0) return 1;
  if (!read) {
    std::cerr << "morvane: can not read the class server (" << stats::shownConninfo(conninfo)
              << "): " << error << "\n";
    return 1;
  }
  return 0;
}

int runExamExport(const std::string& format, const std::string& conninfo, int64_t id) {
  stats::PgConnection server;
  if (!server.connect(conninfo)) {
    std::cerr << "morvane: can not reach the class server (" << stats::shownConninfo(conninfo)
              << "): " << server.error() << "\n";
    return 1;
  }
  const stats::ExamReport report =
      stats::readExamReport(server, id, static_cast<int64_t>(std::time(nullptr)), true);
  if (!report.ok) {
    std::cerr << "morvane: can not read exam " << id << " (" << stats::shownConninfo(conninfo)
              << "): " << report.error << "\n";
    return 1;
  }
  if (!report.found) {
    std::cerr << "morvane: the class server has no exam " << id << " that this role may read ("
              << stats::shownConninfo(conninfo) << ")\n";
    return 1;
  }
  const bool csv = format == "csv";
  std::string out = csv ? csvExamHeader() : std::string();
  for (const stats::ExamReportRow& row : report.rows) {
    out += csv ? csvExamRow(report.exam, row) : jsonExamRow(report.exam, row);
    if (out.size() >= kChunk) {
      if (writeStandardOutput(out) != 0) return 1;
      out.clear();
    }
  }
  return writeStandardOutput(out);
}
