// Any bytes as a line's mode and any characters as its strikes: its CSV row
// is valid UTF-8 on one line, of the header's columns, and its mode field
// reads back as the bytes it holds; its JSON object is valid UTF-8 on one
// line whose mode string decodes to the mode (bytes of no character as
// U+FFFD).

#include <cstdint>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "check.h"
#include "shell/export.h"

namespace {

// The fields of one CSV record, quotes taken off and doubled quotes undone.
std::vector<std::string> csvFields(const std::string& row) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < row.size(); ++i) {
    const char c = row[i];
    if (quoted) {
      if (c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c != '\n' || i + 1 != row.size()) {
      fields.back() += c;
    }
  }
  return fields;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A text field's bytes: the formula guard taken off, \xHH and \\ undone.
// (Only a guard starts with ': a text of its own that does is guarded.)
std::string csvText(const std::string& field) {
  std::string out;
  size_t i = !field.empty() && field[0] == '\'' ? 1 : 0;
  for (; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 1 < field.size() && field[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] == 'x' &&
               hexValue(field[i + 2]) >= 0 && hexValue(field[i + 3]) >= 0) {
      out += static_cast<char>(hexValue(field[i + 2]) * 16 + hexValue(field[i + 3]));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// The JSON string that starts at `at` (its opening quote), decoded; nothing
// when it is not one.
bool jsonStringAt(const std::string& text, size_t at, std::string& out) {
  if (at >= text.size() || text[at] != '"') return false;
  for (size_t i = at + 1; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"') return true;
    if (c < 32) return false;
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    if (++i >= text.size()) return false;
    switch (text[i]) {
      case '"':
      case '\\':
      case '/':
        out += text[i];
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        if (i + 4 >= text.size()) return false;
        unsigned v = 0;
        for (size_t k = 1; k <= 4; ++k) {
          const int h = hexValue(text[i + k]);
          if (h < 0) return false;
          v = v * 16 + static_cast<unsigned>(h);
        }
        // Only controls are escaped, so one byte or two of UTF-8 hold them.
        if (v < 0x80) {
          out += static_cast<char>(v);
        } else {
          out += static_cast<char>(0xC0 | (v >> 6));
          out += static_cast<char>(0x80 | (v & 0x3F));
        }
        i += 4;
        break;
      }
      default:
        return false;
    }
  }
  return false;
}

// A Unicode scalar value from three bytes.
char32_t scalarOf(const uint8_t* p) {
  const char32_t v = (char32_t{p[0]} << 16 | char32_t{p[1]} << 8 | p[2]) % 0x110000;
  return v >= 0xD800 && v <= 0xDFFF ? U'\uFFFD' : v;
}

}  // namespace

// The first byte: how many bytes of the rest are the mode; the rest, six
// bytes a strike, its expected and its typed character.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t modeBytes = std::min<size_t>(data[0], size - 1);
  stats::StoredLine stored;
  stored.id = static_cast<int64_t>(size);
  stats::LineRecord& line = stored.line;
  line.mode.assign(reinterpret_cast<const char*>(data) + 1, modeBytes);
  for (size_t at = 1 + modeBytes; at + 6 <= size; at += 6)
    line.strikes.push_back({scalarOf(data + at), scalarOf(data + at + 3), 1});

  const std::string csv = csvRow(stored);
  FUZZ_CHECK(utf8::valid(csv) == csv, "the CSV row is no UTF-8: %s", csv.c_str());
  FUZZ_CHECK(csv.find('\n') == csv.size() - 1 && csv.find('\r') == std::string::npos,
             "the CSV row is not one line: %s", csv.c_str());
  const std::vector<std::string> fields = csvFields(csv);
  const std::vector<std::string> header = csvFields(csvHeader());
  FUZZ_CHECK(fields.size() == header.size(), "%zu fields, %zu columns: %s", fields.size(),
             header.size(), csv.c_str());
  FUZZ_CHECK(csvText(fields[2]) == line.mode, "the mode reads back as \"%s\"", fields[2].c_str());

  const std::string json = jsonRow(stored);
  FUZZ_CHECK(utf8::valid(json) == json, "the JSON row is no UTF-8: %s", json.c_str());
  FUZZ_CHECK(json.find('\n') == json.size() - 1, "the JSON row is not one line: %s", json.c_str());
  const std::string key = "\"mode\":";
  const size_t at = json.find(key);
  std::string mode;
  FUZZ_CHECK(at != std::string::npos && jsonStringAt(json, at + key.size(), mode),
             "no mode string in %s", json.c_str());
  FUZZ_CHECK(mode == utf8::valid(line.mode), "the mode reads back as \"%s\"", mode.c_str());
  return 0;
}
