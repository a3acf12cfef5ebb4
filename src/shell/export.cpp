#include "shell/export.h"

#include <cstdio>
#include <iostream>

#include "console/cp437.h"
#include "console/printable.h"
#include "shell/program.h"
#include "shell/screens.h"

namespace {

// Flushed to standard output in pieces of about this size, so a long
// history is never held whole.
constexpr size_t kChunk = 64 * 1024;

const char* endName(stats::LineEnd end) {
  switch (end) {
    case stats::LineEnd::done: return "done";
    case stats::LineEnd::escaped: return "escaped";
    case stats::LineEnd::skipped: return "skipped";
  }
  return "done";
}

std::string isoTime(int64_t utc) {
  const int64_t day = stats::dayOf(utc);
  const Hms t = splitSeconds(static_cast<uint32_t>(utc - day * 86400));
  char clock[16];
  std::snprintf(clock, sizeof clock, "T%02u:%02u:%02uZ", t.hours, t.minutes, t.seconds);
  return stats::dateText(day) + clock;
}

// A character of the console (code page 437) as UTF-8. Nothing expected
// (past the end of an empty line) is left out.
void appendCharacter(std::string& out, uint8_t code) {
  if (code == 0) return;
  if (code < 128) {
    out += static_cast<char>(code);
    return;
  }
  out += cp437::glyphUtf8(code);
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

// The words a minute every other tutor shows: five keys make a word.
uint32_t standardWpm(uint32_t keysPerMinute) { return keysPerMinute / 5; }

std::string seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", s);
  return text;
}

// A CSV field: quoted when it holds a comma, a quote, a line break or
// another control character, or starts or ends with a blank; quotes doubled.
std::string csvField(const std::string& value) {
  bool quote = !value.empty() && (value.front() == ' ' || value.back() == ' ');
  for (unsigned char c : value)
    if (c == ',' || c == '"' || c < 32 || c == 127) quote = true;
  if (!quote) return value;
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string jsonString(const std::string& value) {
  std::string out = "\"";
  for (unsigned char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 32 || c == 127) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", c);
          out += esc;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace

std::string csvHeader() {
  return "line,when,mode,course_line,keys,errors,seconds,keys_per_minute,accuracy,wpm,wpm5,words,"
         "ended,expected,typed,ms\n";
}

std::string csvRow(const stats::StoredLine& line) {
  const stats::LineRecord& r = line.line;
  const StrikeTexts t = textsOf(r);
  std::string out;
  out += std::to_string(line.id) + ',' + isoTime(r.whenUtc) + ',' + csvField(r.mode) + ',';
  out += std::to_string(r.courseLine) + ',' + std::to_string(r.keys) + ',' + std::to_string(r.errors) + ',';
  out += seconds(r.seconds) + ',' + std::to_string(r.keysPerMinute) + ',' + std::to_string(r.accuracy) + ',';
  out += std::to_string(r.wordsPerMinute) + ',' + std::to_string(standardWpm(r.keysPerMinute)) + ',';
  out += std::to_string(r.words) + ',' + endName(r.end) + ',';
  out += csvField(t.expected) + ',' + csvField(t.typed) + ',' + csvField(t.ms) + '\n';
  return out;
}

std::string jsonRow(const stats::StoredLine& line) {
  const stats::LineRecord& r = line.line;
  std::string out = "{\"line\":" + std::to_string(line.id);
  out += ",\"when\":" + jsonString(isoTime(r.whenUtc));
  out += ",\"mode\":" + jsonString(r.mode);
  out += ",\"course_line\":" + std::to_string(r.courseLine);
  out += ",\"keys\":" + std::to_string(r.keys);
  out += ",\"errors\":" + std::to_string(r.errors);
  out += ",\"seconds\":" + seconds(r.seconds);
  out += ",\"keys_per_minute\":" + std::to_string(r.keysPerMinute);
  out += ",\"accuracy\":" + std::to_string(r.accuracy);
  out += ",\"wpm\":" + std::to_string(r.wordsPerMinute);
  out += ",\"wpm5\":" + std::to_string(standardWpm(r.keysPerMinute));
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
    out += "{\"expected\":" + jsonString(e) + ",\"typed\":" + jsonString(t) + ",\"ms\":" + std::to_string(k.ms) + "}";
  }
  return out + "]}\n";
}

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
  std::string out = csv ? csvHeader() : std::string();
  int status = 0;
  const bool read = store.forEachLine([&](const stats::StoredLine& line) {
    out += csv ? csvRow(line) : jsonRow(line);
    if (out.size() >= kChunk) {
      status = writeStandardOutput(out);
      out.clear();
    }
    return status == 0;
  });
  if (status != 0) return status;
  if (writeStandardOutput(out) != 0) return 1;
  if (!read) {
    std::cerr << "morvane: can not read the statistics: " << store.failure() << "\n";
    return 1;
  }
  return 0;
}
