#include "base/cp437.h"

#include <array>
#include <unordered_map>

namespace cp437 {
namespace {

// Glyphs of codes 0..31 and 127..255; 32..126 are ASCII.
constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr std::array<char32_t, 129> kHigh = {
    0x2302,                                                                          // 127
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB,  // 128
    0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4,  // 138
    0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5,  // 148
    0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 158
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592,  // 168
    0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,  // 178
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,  // 188
    0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 198
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,  // 208
    0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,  // 218
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,  // 228
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 238
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};                 // 248

const std::unordered_map<char32_t, uint8_t>& reverseTable() {
  static const auto table = [] {
    std::unordered_map<char32_t, uint8_t> t;
    for (size_t c = 128; c < 256; ++c) t.emplace(kHigh[c - 127], static_cast<uint8_t>(c));
    // Glyphs of the control codes, for text typed or saved with them.
    for (size_t c = 1; c < 32; ++c) t.emplace(kLow[c], static_cast<uint8_t>(c));
    t.emplace(kHigh[0], 127);
    // Common equivalents that CP437 shows with the same glyph.
    t.emplace(0x03B2, 225);  // Greek beta looks like sharp s
    t.emplace(0x2126, 234);  // Ohm sign
    t.emplace(0x2208, 238);  // element of
    t.emplace(0x220A, 238);
    t.emplace(0x00B5, 230);
    return t;
  }();
  return table;
}

}  // namespace

char32_t toUnicode(uint8_t code) {
  if (code < 32) return kLow[code];
  if (code < 127) return code;
  return kHigh[code - 127];
}

std::optional<uint8_t> fromUnicode(char32_t codePoint) {
  if (codePoint < 128) return static_cast<uint8_t>(codePoint);
  const auto& table = reverseTable();
  if (auto it = table.find(codePoint); it != table.end()) return it->second;
  return std::nullopt;
}

std::string_view typedForm(char32_t codePoint) {
  switch (codePoint) {
    case 0x2018:  // left single quotation mark
    case 0x2019:  // right single quotation mark, the apostrophe of most texts
    case 0x201A:  // single low-9 quotation mark
    case 0x2032:  // prime
      return "'";
    case 0x201C:  // left double quotation mark
    case 0x201D:  // right double quotation mark
    case 0x201E:  // double low-9 quotation mark
    case 0x2033:  // double prime
      return "\"";
    case 0x2012:  // figure dash
    case 0x2013:  // en dash
    case 0x2014:  // em dash
    case 0x2212:  // minus sign
      return "-";
    case 0x2026:  // horizontal ellipsis
      return "...";
    case 0x00A0:  // no-break space
    case 0x2009:  // thin space
    case 0x202F:  // narrow no-break space
      return " ";
    default:
      return {};
  }
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string glyphUtf8(uint8_t code) {
  std::string s;
  appendUtf8(s, toUnicode(code));
  return s;
}

std::string toUtf8(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text) appendUtf8(s, toUnicode(static_cast<uint8_t>(c)));
  return s;
}

}  // namespace cp437
