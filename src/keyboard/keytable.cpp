#include "keyboard/keytable.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/charset.h"
#include "base/cp437.h"

std::array<keyDef, kMaxEntries> keyTable{};
int16_t entryCount = 0;
std::array<int16_t, kMaxEntries> keyColor{};
std::array<int16_t, kMaxKeys> keyFinger{};
std::array<int16_t, 5> rowIndent{};
std::array<std::array<int32_t, kLevelsBeyond>, kMaxKeys> keyLevels{};
bool levelThreeElsewhere = false;

namespace {
constexpr std::array<int16_t, 10> kStartColors{11, 11, 11, 11, 11, 11, 11, 11, 11, 11};
constexpr std::array<int16_t, 10> kBarHeights{2, 4, 6, 5, 3, 2, 4, 6, 5, 3};

constexpr int32_t kLastCodePoint = 0x10FFFF;

// One template number: sign and automatic base (0x hex, leading 0 octal), or
// U+ and hex digits. False, with the stream failed, when none can be read;
// the stream then stays failed so that nothing after it is read either.
// The characters are taken from the stream's buffer: a number that ends
// the text is read whole and leaves the stream good, as >> does.
bool readNumber(std::istream& in, long& value, bool& codePoint) {
  codePoint = false;
  in >> std::ws;
  std::streambuf* text = in ? in.rdbuf() : nullptr;
  const auto fail = [&in] {
    in.setstate(std::ios_base::failbit);
    return false;
  };
  if (text == nullptr) return fail();
  const auto peek = [text] { return text->sgetc(); };
  const auto take = [text] { text->sbumpc(); };
  const auto hexDigit = [](int c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  const auto valueOf = [](int c) {
    return static_cast<unsigned>(c <= '9' ? c - '0' : std::tolower(c) - 'a' + 10);
  };
  if (peek() == 'U') {
    take();
    int digits = 0;
    long v = 0;
    if (peek() == '+') {
      take();
      for (; digits < 7 && hexDigit(peek()); ++digits, take())
        v = v * 16 + static_cast<long>(valueOf(peek()));
    }
    if (digits == 0 || v > kLastCodePoint) return fail();
    value = v;
    codePoint = true;
    return true;
  }
  // Sign and digits by hand: a number of any length keeps its low 16 bits
  // and leaves the stream good for the values after it.
  const bool negative = peek() == '-';
  if (negative || peek() == '+') take();
  unsigned base = 10;
  bool digits = false;
  if (peek() == '0') {
    take();
    digits = true;
    base = 8;
    // 0x starts a hexadecimal number only with a hex digit after it;
    // otherwise the number is the 0 and the x is left, as strtol reads it.
    if (peek() == 'x' || peek() == 'X') {
      take();
      if (hexDigit(peek())) {
        base = 16;
      } else {
        text->sungetc();
      }
    }
  }
  uint16_t low = 0;
  for (;; take()) {
    const int c = peek();
    const unsigned digit = hexDigit(c) ? valueOf(c) : base;
    if (digit >= base) break;
    low = static_cast<uint16_t>(low * base + digit);
    digits = true;
  }
  if (!digits) return fail();
  value = negative ? -static_cast<long>(low) : static_cast<long>(low);
  return true;
}

// A number that is not a character: its low 16 bits are kept.
void readValue(std::istream& in, int16_t& destination) {
  long value = 0;
  bool codePoint = false;
  if (readNumber(in, value, codePoint))
    destination = static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

// A character number: its low 16 bits as for every other value, 0..255 a
// code page 437 code and 256 up a code point; U+ gives any code point. A
// negative number stays the negative 16-bit value, which no lookup finds.
void readCharacter(std::istream& in, int32_t& destination) {
  long value = 0;
  bool codePoint = false;
  if (!readNumber(in, value, codePoint)) return;
  if (!codePoint) {
    value =
        value < 0 ? static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)) : value & 0xFFFF;
    if (value >= 128 && value <= 255)
      value = static_cast<long>(cp437::toUnicode(static_cast<uint8_t>(value)));
  }
  destination = static_cast<int32_t>(value);
}

// True when the template goes on after what was read (the optional levels).
bool more(std::istream& in) {
  if (!in) return false;
  in >> std::ws;
  return !in.eof();
}

// A value read only to keep the rest of the template lined up.
void skipValue(std::istream& in) {
  int16_t dropped = 0;
  readValue(in, dropped);
}
}  // namespace

std::array<int16_t, 10> fingerColor = kStartColors;
std::array<int16_t, 10> fingerHeight = kBarHeights;

void loadTemplate(std::istream& in) {
  const std::ios_base::fmtflags oldFlags = in.flags();

  for (int r = 1; r <= 4; ++r) readValue(in, rowIndent[static_cast<size_t>(r)]);

  // Keys past the 52nd are read and dropped, so that the finger colours at
  // the end of the template are still found in their place.
  size_t e = 0, k = 0, colour = 0;
  for (int16_t r = 1; r <= 4 && in; ++r) {
    int16_t n = 0;
    readValue(in, n);
    for (int16_t i = 1; i <= n && in; ++i) {
      if (k >= kMaxKeys) {
        for (int v = 0; v < 3; ++v) skipValue(in);
        continue;
      }
      keyDef& first = keyTable[e];
      keyDef& second = keyTable[e + 1];
      first.row = second.row = r;
      first.column = second.column = i;
      readCharacter(in, first.character);
      readCharacter(in, second.character);
      int16_t fingerCode = 0;
      readValue(in, fingerCode);
      // Only a key whose whole triple was read counts; a key cut short by
      // the end of the template must never be found by a lookup.
      if (!in) break;
      // A negative code is taken by its size, so its units digit still names
      // a finger 0..9.
      const int code = std::abs(static_cast<int>(fingerCode));
      const bool twoCells = code / 10 != 0;
      first.place = twoCells ? 1 : 0;
      second.place = twoCells ? 2 : 0;
      keyFinger[k] = static_cast<int16_t>(code % 10);
      e += 2;
      ++k;
    }
    for (int16_t i = 1; i <= n && in; ++i) {
      for (int side = 0; side < 2; ++side) {
        if (colour < kMaxEntries) {
          readValue(in, keyColor[colour++]);
        } else {
          skipValue(in);
        }
      }
    }
  }

  for (auto& c : fingerColor) readValue(in, c);

  entryCount = static_cast<int16_t>(e);
  // Every character of the keyboard gets a code of the tutor's character
  // set, the legends first.
  std::u32string characters;
  for (size_t i = 0; i < e; ++i)
    if (keyTable[i].character > 32)
      characters.push_back(static_cast<char32_t>(keyTable[i].character));

  if (more(in)) {
    int16_t n = 0;
    readValue(in, n);
    for (int16_t i = 0; i < n && in; ++i) {
      int16_t number = 0;
      std::array<int32_t, kLevelsBeyond> levels{};
      readValue(in, number);
      for (auto& c : levels) readCharacter(in, c);
      if (!in) break;
      if (number >= 1 && number <= static_cast<int>(k))
        keyLevels[static_cast<size_t>(number - 1)] = levels;
    }
    if (more(in)) {
      int16_t elsewhere = 0;
      readValue(in, elsewhere);
      levelThreeElsewhere = elsewhere == 1;
    }
  }
  for (size_t level = 0; level < kLevelsBeyond; ++level)
    for (size_t key = 0; key < k; ++key)
      if (keyLevels[key][level] > 32)
        characters.push_back(static_cast<char32_t>(keyLevels[key][level]));
  charset::makeRoomFor(characters);
  in.flags(oldFlags);
}

namespace {

// A template number as loadTemplate reads it: a sign, then 0x and hex
// digits, 0 and octal digits, or decimal digits; or U+ and hex digits.
std::optional<long> templateNumber(std::string_view word) {
  constexpr size_t kLongestWord = 12;
  if (word.empty() || word.size() > kLongestWord) return std::nullopt;
  int base = 10;
  size_t at = 0;
  bool negative = false;
  if (word.size() > 2 && word[0] == 'U' && word[1] == '+') {
    base = 16;
    at = 2;
  } else {
    if (word[0] == '+' || word[0] == '-') {
      negative = word[0] == '-';
      at = 1;
    }
    if (word.size() > at + 2 && word[at] == '0' && (word[at + 1] == 'x' || word[at + 1] == 'X')) {
      base = 16;
      at += 2;
    } else if (word.size() > at + 1 && word[at] == '0') {
      base = 8;
      at += 1;
    }
  }
  if (at >= word.size()) return std::nullopt;
  long value = 0;
  for (; at < word.size(); ++at) {
    const int c = static_cast<unsigned char>(word[at]);
    const int digit = std::isdigit(c) != 0    ? c - '0'
                      : std::isxdigit(c) != 0 ? std::tolower(c) - 'a' + 10
                                              : base;
    if (digit >= base) return std::nullopt;
    value = value * base + digit;
  }
  return negative ? -value : value;
}

}  // namespace

int templateKeys(std::string_view text) {
  std::vector<long> numbers;
  constexpr std::string_view kBlanks = " \t\r\n\f\v";
  for (size_t at = text.find_first_not_of(kBlanks); at != std::string_view::npos;
       at = text.find_first_not_of(kBlanks, at)) {
    const size_t end = std::min(text.find_first_of(kBlanks, at), text.size());
    const std::optional<long> n = templateNumber(text.substr(at, end - at));
    if (!n) return 0;
    numbers.push_back(*n);
    at = end;
  }
  // Counts beyond what a template holds would only be a way of reading on.
  constexpr long kMostCount = 4 * kMaxKeys;
  size_t next = 4;
  long keys = 0;
  for (int r = 1; r <= 4; ++r) {
    if (next >= numbers.size() || numbers[next] < 0 || numbers[next] > kMostCount) return 0;
    const long n = numbers[next++];
    keys += n;
    next += static_cast<size_t>(5 * n);
  }
  next += 10;
  if (next > numbers.size()) return 0;
  if (next < numbers.size()) {
    const long levels = numbers[next++];
    if (levels < 0 || levels > kMostCount) return 0;
    next += static_cast<size_t>(3 * levels);
    // The word that says level 3 is not on AltGr may close it.
    if (next + 1 == numbers.size()) ++next;
    if (next != numbers.size()) return 0;
  }
  return static_cast<int>(keys);
}

int findEntry(int32_t ch) {
  if (ch <= 32) return -1;
  const int count = std::min<int>(entryCount, kMaxEntries);
  for (int e = 0; e < count; ++e) {
    if (keyTable[static_cast<size_t>(e)].character == ch) return e;
  }
  return -1;
}

LevelKey findLevel(int32_t ch) {
  if (ch <= 32) return {};
  const int keys = std::min<int>(entryCount, kMaxEntries) / 2;
  for (size_t level = 0; level < kLevelsBeyond; ++level)
    for (int k = 0; k < keys; ++k)
      if (keyLevels[static_cast<size_t>(k)][level] == ch) return {k, static_cast<int>(level) + 3};
  return {};
}

bool keyboardTypes(char32_t c) {
  if (c == U' ') return true;
  if (!charset::fromCodePoint(c)) return false;
  const auto point = static_cast<int32_t>(c);
  return findEntry(point) >= 0 || findLevel(point).key >= 0;
}

int32_t codePointOf(int16_t consoleCode) {
  if (consoleCode >= 128 && consoleCode <= 255)
    return static_cast<int32_t>(charset::toCodePoint(static_cast<uint8_t>(consoleCode)));
  return consoleCode;
}

void resetKeyTable() {
  charset::reset();
  for (auto& levels : keyLevels) levels.fill(0);
  levelThreeElsewhere = false;
  keyTable.fill(keyDef{});
  entryCount = 0;
  keyColor.fill(0);
  keyFinger.fill(0);
  rowIndent.fill(0);
  fingerColor = kStartColors;
  fingerHeight = kBarHeights;
}
