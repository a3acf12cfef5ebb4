#include "keyboard/keytable.h"

#include <algorithm>
#include <cstdlib>
#include <iomanip>

std::array<keyDef, kMaxEntries> keyTable{};
int16_t entryCount = 0;
std::array<int16_t, kMaxEntries> keyColor{};
std::array<int16_t, kMaxKeys> keyFinger{};
std::array<int16_t, 5> rowIndent{};

namespace {
constexpr std::array<int16_t, 10> kStartColors{11, 11, 11, 11, 11, 11, 11, 11, 11, 11};
constexpr std::array<int16_t, 10> kBarHeights{2, 4, 6, 5, 3, 2, 4, 6, 5, 3};

// One template number into destination: sign and automatic base (0x hex,
// leading 0 octal), read as a 32-bit value of which the low 16 bits are kept.
// A number that cannot be read leaves the destination alone, and the stream
// stays failed so that nothing after it is read either.
void readValue(std::istream& in, int16_t& destination) {
  int value = 0;
  if (in >> std::setbase(0) >> value) {
    destination = static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
  }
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
      readValue(in, first.character);
      readValue(in, second.character);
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
  in.flags(oldFlags);
}

int findEntry(int16_t ch) {
  if (ch <= 32) return -1;
  const int count = std::min<int>(entryCount, kMaxEntries);
  for (int e = 0; e < count; ++e) {
    if (keyTable[static_cast<size_t>(e)].character == ch) return e;
  }
  return -1;
}

void resetKeyTable() {
  keyTable.fill(keyDef{});
  entryCount = 0;
  keyColor.fill(0);
  keyFinger.fill(0);
  rowIndent.fill(0);
  fingerColor = kStartColors;
  fingerHeight = kBarHeights;
}
