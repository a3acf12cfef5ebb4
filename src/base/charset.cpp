#include "base/charset.h"

#include <array>
#include <unordered_map>

#include "base/cp437.h"

namespace charset {
namespace {

struct Table {
  std::array<char32_t, 256> codePoints{};
  std::unordered_map<char32_t, uint8_t> codes;
};

Table cp437Table() {
  Table t;
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<uint8_t>(c);
    // Below 127 the codes are ASCII itself, control codes included; 127 is
    // the house glyph of code page 437, as a key and on the screen.
    t.codePoints[code] = c < 127 ? static_cast<char32_t>(c) : cp437::toUnicode(code);
  }
  for (int c = 0; c < 256; ++c)
    t.codes.emplace(t.codePoints[static_cast<size_t>(c)], static_cast<uint8_t>(c));
  return t;
}

Table& table() {
  static Table t = cp437Table();
  return t;
}

// The codes given away first: box drawing and blocks, then the Greek and
// mathematical signs, the currency and punctuation signs, and last the
// accented letters.
std::array<uint8_t, 127> donors() {
  std::array<uint8_t, 127> order{};
  size_t n = 0;
  for (int c = 176; c <= 223; ++c) order[n++] = static_cast<uint8_t>(c);
  for (int c = 224; c <= 254; ++c) order[n++] = static_cast<uint8_t>(c);
  for (int c = 155; c <= 159; ++c) order[n++] = static_cast<uint8_t>(c);
  for (int c = 166; c <= 175; ++c) order[n++] = static_cast<uint8_t>(c);
  for (int c = 128; c <= 154; ++c) order[n++] = static_cast<uint8_t>(c);
  for (int c = 160; c <= 165; ++c) order[n++] = static_cast<uint8_t>(c);
  return order;
}

}  // namespace

char32_t toCodePoint(uint8_t code) { return table().codePoints[code]; }

std::optional<uint8_t> fromCodePoint(char32_t codePoint) {
  if (codePoint < 127) return static_cast<uint8_t>(codePoint);
  const auto& codes = table().codes;
  if (auto it = codes.find(codePoint); it != codes.end()) return it->second;
  // The glyphs of the control codes (a sample may hold them as text), and
  // what code page 437 shows with the same glyph (Greek beta as sharp s),
  // while their codes are code page 437's.
  if (const auto same = cp437::fromUnicode(codePoint);
      same && (*same < 128 || table().codePoints[*same] == cp437::toUnicode(*same)))
    return same;
  return std::nullopt;
}

void makeRoomFor(std::u32string_view characters) {
  Table t = cp437Table();
  std::u32string wanted;
  for (const char32_t c : characters) {
    if (c < 128 || t.codes.count(c) != 0 || wanted.find(c) != std::u32string::npos) continue;
    wanted.push_back(c);
  }
  // A code page 437 character the keyboard has keeps its code.
  auto onKeyboard = [&characters](char32_t c) {
    return characters.find(c) != std::u32string_view::npos;
  };
  size_t next = 0;
  for (const uint8_t donor : donors()) {
    if (next == wanted.size()) break;
    const char32_t old = t.codePoints[donor];
    if (onKeyboard(old)) continue;
    t.codes.erase(old);
    t.codePoints[donor] = wanted[next];
    t.codes.emplace(wanted[next], donor);
    ++next;
  }
  table() = std::move(t);
}

void reset() { table() = cp437Table(); }

std::string toUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) cp437::appendUtf8(out, toCodePoint(static_cast<uint8_t>(c)));
  return out;
}

char32_t withoutTonos(char32_t c) {
  static constexpr std::array<std::pair<char32_t, char32_t>, 18> kPlain{{
      {U'ά', U'α'},
      {U'έ', U'ε'},
      {U'ή', U'η'},
      {U'ί', U'ι'},
      {U'ό', U'ο'},
      {U'ύ', U'υ'},
      {U'ώ', U'ω'},
      {U'ΐ', U'ϊ'},
      {U'ΰ', U'ϋ'},
      {U'Ά', U'Α'},
      {U'Έ', U'Ε'},
      {U'Ή', U'Η'},
      {U'Ί', U'Ι'},
      {U'Ό', U'Ο'},
      {U'Ύ', U'Υ'},
      {U'Ώ', U'Ω'},
      {U'ϊ', U'ι'},
      {U'ϋ', U'υ'},
  }};
  for (const auto& [accented, plain] : kPlain)
    if (accented == c) return plain;
  return 0;
}

char32_t lowerCase(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) != 0 ? c + 1 : c;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 0x25;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 0x3F;
  return c;
}

bool isLetter(char32_t ch) {
  if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) return true;
  if (ch >= 0xC0 && ch <= 0x24F) return ch != 0xD7 && ch != 0xF7;
  return (ch >= 0x370 && ch <= 0x3FF) || (ch >= 0x400 && ch <= 0x52F) ||
         (ch >= 0x531 && ch <= 0x587) || (ch >= 0x5D0 && ch <= 0x5EA) ||
         (ch >= 0x620 && ch <= 0x64A) || (ch >= 0x10A0 && ch <= 0x10FF) ||
         (ch >= 0x1E00 && ch <= 0x1FFF);
}

}  // namespace charset
