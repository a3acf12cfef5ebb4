#include "shell/export.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string_view>

#include "base/cp437.h"
#include "base/printable.h"
#include "base/utf8.h"
#include "shell/program.h"
#include "shell/screens.h"

namespace {

// Flushed to standard output in pieces of about this size, so a long
// history is never held whole.
constexpr size_t kChunk = 64 * 1024;

const char* endName(stats::LineEnd end) {
  switch (end) {
    case stats::LineEnd::done:
      return "done";
    case stats::LineEnd::escaped:
      return "escaped";
    case stats::LineEnd::skipped:
      return "skipped";
  }
  return "done";
}

// The first and the last second that a four-digit year can show.
constexpr int64_t kFirstSecond = -62'167'219'200;  // 0000-01-01T00:00:00Z
constexpr int64_t kLastSecond = 253'402'300'799;   // 9999-12-31T23:59:59Z

// ISO 8601 in UTC; empty for a time no four-digit year holds.
std::string isoTime(int64_t utc) {
  if (utc < kFirstSecond || utc > kLastSecond) return {};
  const int64_t day = stats::dayOf(utc);
  const Hms t = splitSeconds(static_cast<uint32_t>(utc - day * 86400));
  char clock[16];
  std::snprintf(clock, sizeof clock, "T%02u:%02u:%02uZ", t.hours, t.minutes, t.seconds);
  return stats::dateText(day) + clock;
}

// A character of a strike as UTF-8. Nothing expected (past the end of an
// empty line) is left out.
void appendCharacter(std::string& out, char32_t codePoint) {
  if (codePoint == 0) return;
  cp437::appendUtf8(out, codePoint);
}

struct StrikeTexts {
  std::string expected, typed, ms;
};

StrikeTexts textsOf(const stats::LineRecord& r) {
  StrikeTexts t;
  for (const auto& k : r.strikes) {
    appendCharacter(t.expected, k.expected);
    appendCharacter(t.typed, k.typed);
    if (!t.ms.empty()) t.ms += ' ';
    t.ms += std::to_string(k.ms);
  }
  return t;
}

// The figures a line is exported with. A line left before its end (Esc,
// Enter) was scored as if the rest had been typed wrong in no time: for it
// the keys and errors are those of the keys struck, and it has no speed.
struct Figures {
  uint32_t keys = 0, errors = 0, accuracy = 0;
  std::optional<uint32_t> keysPerMinute, wordsPerMinute;
};

Figures figuresOf(const stats::LineRecord& r) {
  Figures f;
  if (r.end == stats::LineEnd::done) {
    f.keys = r.keys;
    f.errors = r.errors;
    f.accuracy = r.accuracy;
    f.keysPerMinute = r.keysPerMinute;
    f.wordsPerMinute = r.wordsPerMinute;
    return f;
  }
  f.keys = static_cast<uint32_t>(r.strikes.size());
  for (const auto& k : r.strikes)
    if (k.typed != k.expected) ++f.errors;
  if (f.keys > 0) f.accuracy = static_cast<uint32_t>(uint64_t{f.keys - f.errors} * 100 / f.keys);
  return f;
}

// Seconds to the millisecond; empty for what a database may hold but no
// line can take (infinity, not a number).
std::string seconds(double s) {
  if (!std::isfinite(s)) return {};
  // Room for the largest double written out in full.
  char text[400];
  std::snprintf(text, sizeof text, "%.3f", s);
  return text;
}

std::string number(const std::optional<uint32_t>& n) {
  return n ? std::to_string(*n) : std::string();
}

// The words a minute every other tutor shows: five keys make a word. None
// where the line has no keys a minute.
std::optional<uint32_t> standardWpm(const std::optional<uint32_t>& keysPerMinute) {
  if (!keysPerMinute) return std::nullopt;
  return *keysPerMinute / 5;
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
// a spreadsheet would take for a formula starts with a '.
std::string csvField(const std::string& value, bool text = true) {
  bool quote = !value.empty() && (value.front() == ' ' || value.back() == ' ');
  for (unsigned char c : value)
    if (c == ',' || c == '"' || c < 32 || c == 127) quote = true;
  std::string out = quote ? "\"" : "";
  if (text && !value.empty() &&
      std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos)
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

std::string jsonOrNull(const std::string& value) { return value.empty() ? "null" : value; }

}  // namespace

std::string csvHeader() {
  return "line,when,mode,course_line,keys,errors,seconds,keys_per_minute,accuracy,wpm,wpm5,words,"
         "ended,expected,typed,ms\n";
}

namespace {

// The columns from `line` on; `id` already in its CSV or JSON form.
std::string csvColumns(const std::string& id, const stats::LineRecord& r) {
  const StrikeTexts t = textsOf(r);
  const Figures f = figuresOf(r);
  std::string out;
  out += id + ',' + isoTime(r.whenUtc) + ',' + csvField(r.mode) + ',';
  out += std::to_string(r.courseLine) + ',' + std::to_string(f.keys) + ',' +
         std::to_string(f.errors) + ',';
  out +=
      seconds(r.seconds) + ',' + number(f.keysPerMinute) + ',' + std::to_string(f.accuracy) + ',';
  out += number(f.wordsPerMinute) + ',' + number(standardWpm(f.keysPerMinute)) + ',';
  out += std::to_string(r.words) + ',' + endName(r.end) + ',';
  out += csvField(t.expected) + ',' + csvField(t.typed) + ',' + csvField(t.ms, false) + '\n';
  return out;
}

std::string jsonMembers(const std::string& id, const stats::LineRecord& r) {
  const Figures f = figuresOf(r);
  const std::string when = isoTime(r.whenUtc);
  std::string out = "\"line\":" + id;
  out += ",\"when\":" + (when.empty() ? std::string("null") : jsonString(when));
  out += ",\"mode\":" + jsonString(r.mode);
  out += ",\"course_line\":" + std::to_string(r.courseLine);
  out += ",\"keys\":" + std::to_string(f.keys);
  out += ",\"errors\":" + std::to_string(f.errors);
  out += ",\"seconds\":" + jsonOrNull(seconds(r.seconds));
  out += ",\"keys_per_minute\":" + jsonOrNull(number(f.keysPerMinute));
  out += ",\"accuracy\":" + std::to_string(f.accuracy);
  out += ",\"wpm\":" + jsonOrNull(number(f.wordsPerMinute));
  out += ",\"wpm5\":" + jsonOrNull(number(standardWpm(f.keysPerMinute)));
  out += ",\"words\":" + std::to_string(r.words);
  out += ",\"ended\":" + jsonString(endName(r.end));
  out += ",\"strikes\":[";
  bool first = true;
  for (const auto& k : r.strikes) {
    std::string e, t;
    appendCharacter(e, k.expected);
    appendCharacter(t, k.typed);
    out += first ? "" : ",";
    first = false;
    out += "{\"expected\":" + jsonString(e) + ",\"typed\":" + jsonString(t) +
           ",\"ms\":" + std::to_string(k.ms) + "}";
  }
  return out + "]";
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

int runExport(const std::string& format, const std::vector<std::string>& positional) {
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
  bool held = out.add(csv ? csvHeader() : std::string());
  const bool read = store.forEachLine([&](const stats::StoredLine& line) {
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
