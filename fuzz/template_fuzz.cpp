// Any bytes as a keyboard template: the key table must hold exactly what a
// plain walk over the template's numbers gives (cut at 52 keys), lookups may
// find only characters of keys the template gave, and the keyboards and palms
// built from it draw only on their own rows and bars and put the cursor and
// the attribute back.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "check.h"
#include "console/console.h"
#include "console/scripted.h"
#include "keyboard/keyboard.h"
#include "keyboard/keytable.h"
#include "keyboard/palms.h"

namespace {

// What the template says, read the simple way: every number first, then the
// structure laid over them.
struct expectedTable {
  struct key {
    int16_t row, column;
    int32_t first, second;
    int16_t code;
  };
  std::array<int16_t, 5> indent{};
  std::vector<key> keys;  // the first 52 keys whose triple was read whole
  std::vector<int16_t> colours;
  std::array<int16_t, 10> fingerColours{11, 11, 11, 11, 11, 11, 11, 11, 11, 11};
  std::vector<std::array<int32_t, 2>> levels;  // levels 3 and 4 of each key
};

// A number as the template writes it: sign and automatic base, or U+ hex.
struct number {
  long value;
  bool codePoint;
  int16_t low() const { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }
  // As a character: U+ a code point; otherwise the low 16 bits, 128..255 in
  // code page 437, a negative number kept negative.
  int32_t character() const {
    if (codePoint) return static_cast<int32_t>(value);
    const int32_t c = value < 0 ? low() : static_cast<int32_t>(value & 0xFFFF);
    return c >= 128 && c <= 255 ? static_cast<int32_t>(cp437::toUnicode(static_cast<uint8_t>(c)))
                                : c;
  }
};

// The value of a digit in a base, or the base itself for none.
unsigned digitOf(char c, unsigned base) {
  const auto u = static_cast<unsigned char>(c);
  unsigned d = base;
  if (std::isdigit(u)) d = static_cast<unsigned>(u - '0');
  if (std::isalpha(u)) d = static_cast<unsigned>(std::tolower(u) - 'a' + 10);
  return d < base ? d : base;
}

// The numbers as strtol reads them (sign; 0x and a hex digit, a leading 0
// octal, else decimal), of any length, each by its low 16 bits.
std::vector<number> numbersOf(const std::string& text) {
  std::vector<number> numbers;
  size_t i = 0;
  auto at = [&](size_t k) { return k < text.size() ? text[k] : '\0'; };
  for (;;) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (at(i) == 'U') {
      if (at(i + 1) != '+') break;
      i += 2;
      std::string hex;
      while (hex.size() < 7 && std::isxdigit(static_cast<unsigned char>(at(i)))) hex += text[i++];
      if (hex.empty()) break;
      const long v = std::strtol(hex.c_str(), nullptr, 16);
      if (v > 0x10FFFF) break;
      numbers.push_back({v, true});
      continue;
    }
    const bool negative = at(i) == '-';
    if (negative || at(i) == '+') ++i;
    unsigned base = 10;
    size_t digits = 0;
    if (at(i) == '0') {
      base = 8;
      if ((at(i + 1) == 'x' || at(i + 1) == 'X') && digitOf(at(i + 2), 16) < 16) {
        base = 16;
        i += 2;
      }
    }
    unsigned low = 0;
    for (; digitOf(at(i), base) < base; ++i, ++digits)
      low = (low * base + digitOf(at(i), base)) & 0xFFFF;
    if (digits == 0) break;
    numbers.push_back({negative ? -static_cast<long>(low) : static_cast<long>(low), false});
  }
  return numbers;
}

expectedTable walkTemplate(const std::string& text) {
  const std::vector<number> numbers = numbersOf(text);
  size_t at = 0;
  // Once a number is missing nothing after it is read.
  bool failed = false;
  auto next = [&](int16_t& destination) {
    if (failed || at >= numbers.size()) return !(failed = true);
    destination = numbers[at++].low();
    return true;
  };
  auto nextCharacter = [&](int32_t& destination) {
    if (failed || at >= numbers.size()) return !(failed = true);
    destination = numbers[at++].character();
    return true;
  };

  expectedTable t;
  for (int r = 1; r <= 4; ++r) next(t.indent[static_cast<size_t>(r)]);
  for (int16_t r = 1; r <= 4 && !failed; ++r) {
    int16_t n = 0;
    next(n);
    for (int16_t i = 1; i <= n && !failed; ++i) {
      int32_t first = 0, second = 0;
      int16_t code = 0;
      if (nextCharacter(first) && nextCharacter(second) && next(code) &&
          t.keys.size() < size_t{kMaxKeys}) {
        t.keys.push_back({r, i, first, second, code});
      }
    }
    for (int16_t i = 1; i <= n && !failed; ++i) {
      for (int side = 0; side < 2; ++side) {
        int16_t c = 0;
        if (next(c) && t.colours.size() < size_t{kMaxEntries}) t.colours.push_back(c);
      }
    }
  }
  for (auto& c : t.fingerColours) next(c);
  t.levels.assign(t.keys.size(), {0, 0});
  int16_t n = 0;
  if (!failed && at < numbers.size() && next(n)) {
    for (int16_t i = 0; i < n && !failed; ++i) {
      int16_t key = 0;
      std::array<int32_t, 2> levels{};
      if (next(key) && nextCharacter(levels[0]) && nextCharacter(levels[1]) && key >= 1 &&
          static_cast<size_t>(key) <= t.keys.size())
        t.levels[static_cast<size_t>(key - 1)] = levels;
    }
  }
  return t;
}

void checkTable(const expectedTable& t) {
  for (int r = 1; r <= 4; ++r) {
    const auto i = static_cast<size_t>(r);
    FUZZ_CHECK(rowIndent[i] == t.indent[i], "row %d indent %d, template %d", r, rowIndent[i],
               t.indent[i]);
  }
  FUZZ_CHECK(entryCount >= 0 && entryCount <= kMaxEntries && entryCount % 2 == 0, "entryCount %d",
             entryCount);
  FUZZ_CHECK(static_cast<size_t>(entryCount) == 2 * t.keys.size(), "entryCount %d for %zu keys",
             entryCount, t.keys.size());
  for (size_t k = 0; k < t.keys.size(); ++k) {
    const auto& key = t.keys[k];
    const keyDef& a = keyTable[2 * k];
    const keyDef& b = keyTable[2 * k + 1];
    const int code = std::abs(static_cast<int>(key.code));
    const int16_t place = code / 10 != 0 ? 1 : 0;
    FUZZ_CHECK(a.row == key.row && b.row == key.row && a.row >= 1 && a.row <= 4,
               "key %zu rows %d %d, template row %d", k, a.row, b.row, key.row);
    FUZZ_CHECK(a.column == key.column && b.column == key.column && a.column >= 1,
               "key %zu columns %d %d, template %d", k, a.column, b.column, key.column);
    FUZZ_CHECK(a.character == key.first && b.character == key.second,
               "key %zu characters %d %d, template %d %d", k, a.character, b.character, key.first,
               key.second);
    FUZZ_CHECK(a.place == place && b.place == (place ? 2 : 0), "key %zu places %d %d, code %d", k,
               a.place, b.place, key.code);
    FUZZ_CHECK(keyFinger[k] >= 0 && keyFinger[k] <= 9 && keyFinger[k] == code % 10,
               "key %zu finger %d, code %d", k, keyFinger[k], key.code);
  }
  for (size_t i = 0; i < keyColor.size(); ++i) {
    const int16_t want = i < t.colours.size() ? t.colours[i] : 0;
    FUZZ_CHECK(keyColor[i] == want, "colour %zu is %d, template %d", i, keyColor[i], want);
  }
  for (size_t f = 0; f < 10; ++f) {
    FUZZ_CHECK(fingerColor[f] == t.fingerColours[f], "finger colour %zu is %d, template %d", f,
               fingerColor[f], t.fingerColours[f]);
  }
}

// The entry a lookup must give for each character the template names: the
// first of the keys' characters equal to it. Characters of 32 and below
// have no entry, and neither has any character the template does not name.
std::map<int32_t, int> expectedEntries(const expectedTable& t) {
  std::map<int32_t, int> entries;
  for (size_t k = 0; k < t.keys.size(); ++k) {
    entries.emplace(t.keys[k].first, static_cast<int>(2 * k));
    entries.emplace(t.keys[k].second, static_cast<int>(2 * k + 1));
  }
  return entries;
}

int expectedEntry(const std::map<int32_t, int>& entries, int32_t ch) {
  if (ch <= 32) return -1;
  const auto it = entries.find(ch);
  return it == entries.end() ? -1 : it->second;
}

// The codes worth looking up: every byte, the template's characters and their
// neighbours, and the ends of the 16-bit range.
std::vector<int16_t> probes(const expectedTable& t) {
  std::vector<int16_t> out;
  for (int c = 0; c < 256; ++c) out.push_back(static_cast<int16_t>(c));
  for (const auto& k : t.keys) {
    for (int32_t c : {k.first, k.second}) {
      // The console code of the character, where the console has one.
      const auto code = static_cast<int16_t>(c >= 0 ? cp437::fromUnicode(static_cast<char32_t>(c))
                                                          .value_or(static_cast<uint8_t>(c & 0xFF))
                                                    : c);
      out.push_back(code);
      out.push_back(static_cast<int16_t>(code + 1));
      out.push_back(static_cast<int16_t>(code - 1));
    }
  }
  out.push_back(INT16_MIN);
  out.push_back(-1);
  out.push_back(INT16_MAX);
  return out;
}

// The cells any drawing may touch: the key rows of both keyboard origins,
// the AltGr note below each, and the ten bars of the practice palms
// standing on row 20.
bool mayDraw(int x, int y) {
  if (y == 12 || y == 14 || y == 16 || y == 18 || y == 20) return true;
  if ((y == 19 && x >= 32 && x < 48) || (y == 21 && x >= 33 && x < 49)) return true;
  constexpr int kBarColumns[] = {2, 4, 6, 8, 10, 71, 73, 75, 77, 79};
  return y >= 15 && y <= 20 &&
         std::find(std::begin(kBarColumns), std::end(kBarColumns), x) != std::end(kBarColumns);
}

// Runs one drawing operation and checks that it left the cursor and the
// attribute as it found them.
template <typename Draw>
void drawn(const char* what, int16_t ch, Draw draw) {
  const int x = cursorX(), y = cursorY();
  const uint8_t attribute = currentAttribute();
  draw();
  FUZZ_CHECK(cursorX() == x && cursorY() == y && currentAttribute() == attribute,
             "%s(%d) left the cursor at (%d, %d) attribute %d, was (%d, %d) %d", what, ch,
             cursorX(), cursorY(), currentAttribute(), x, y, attribute);
}

void checkDrawing(const expectedTable& t) {
  ScriptedConsole console;
  setBackground(1);
  clearScreen();
  gotoXY(40, 3);
  setColor(14);
  const Screen before = console::screen();

  keyboard practiceBoard(2, 10);
  keyboard demoBoard(3, 12);
  bipalm palms(2, 20, 79, 20);
  drawn("drawKeys", 0, [&] { practiceBoard.drawKeys(); });
  drawn("drawKeys", 0, [&] { demoBoard.drawKeys(); });
  drawn("drawFingers", 0, [&] { palms.drawFingers(); });

  const auto entries = expectedEntries(t);
  // The first key giving a character on level 3, else on level 4.
  auto levelKey = [&t](int32_t c) {
    for (size_t level = 0; level < 2; ++level)
      for (size_t k = 0; k < t.levels.size(); ++k)
        if (c > 32 && t.levels[k][level] == c) return static_cast<int>(k);
    return -1;
  };
  for (const int16_t ch : probes(t)) {
    const int32_t c = codePointOf(ch);
    const int e = findEntry(c);
    const int want = expectedEntry(entries, c);
    FUZZ_CHECK(e == want, "findEntry(%d) = %d, template gives %d", c, e, want);
    const int level = e < 0 ? levelKey(c) : -1;
    FUZZ_CHECK(e >= 0 || findLevel(c).key == level, "findLevel(%d) = %d, template gives %d", c,
               findLevel(c).key, level);

    const int16_t lit = practiceBoard.litChar();
    drawn("moveLight", ch, [&] { practiceBoard.moveLight(ch); });
    const int16_t wantLit = (ch > 32 && (e >= 0 || level >= 0)) ? ch : lit;
    FUZZ_CHECK(practiceBoard.litChar() == wantLit, "moveLight(%d) left %d lit, not %d", ch,
               practiceBoard.litChar(), wantLit);

    const int16_t selected = palms.selected();
    drawn("showFinger", ch, [&] { palms.showFinger(ch); });
    int16_t wantSelected = selected;
    if (ch == 32) wantSelected = 5;
    if (ch > 32 && e >= 0) wantSelected = keyFinger[static_cast<size_t>(e / 2)];
    if (ch > 32 && e < 0 && level >= 0) wantSelected = keyFinger[static_cast<size_t>(level)];
    FUZZ_CHECK(palms.selected() == wantSelected, "showFinger(%d) selected %d, not %d", ch,
               palms.selected(), wantSelected);

    drawn("lightKey", ch, [&] { demoBoard.lightKey(ch); });
    drawn("dimKey", ch, [&] { demoBoard.dimKey(ch); });
  }
  drawn("moveLight", 32, [&] { practiceBoard.moveLight(32); });
  drawn("dropFinger", 0, [&] { palms.dropFinger(); });

  const Screen& after = console::screen();
  for (int y = 1; y <= Screen::kHeight; ++y) {
    for (int x = 1; x <= Screen::kWidth; ++x) {
      FUZZ_CHECK(mayDraw(x, y) || after.cell(x, y) == before.cell(x, y),
                 "cell (%d, %d) was drawn on: %d", x, y, after.cell(x, y).ch);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  resetKeyTable();
  std::istringstream in(text);
  loadTemplate(in);

  const expectedTable expected = walkTemplate(text);
  checkTable(expected);
  checkDrawing(expected);
  return 0;
}
