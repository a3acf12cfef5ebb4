#pragma once
// The key table: process-wide tables filled once from the keyboard template
// and only read afterwards, by every on-screen keyboard and pair of palms.

#include <array>
#include <cstdint>
#include <istream>

struct keyDef {
  int16_t row = 0;        // 1..4 from the top
  int16_t column = 0;     // 1.. within the row, in template order
  int16_t place = 0;      // 0 one-cell legend, 1 left cell, 2 right cell
  int16_t character = 0;  // character code
};

constexpr int kMaxKeys = 52;
constexpr int kMaxEntries = 2 * kMaxKeys;

extern std::array<keyDef, kMaxEntries> keyTable;
extern int16_t entryCount;
extern std::array<int16_t, kMaxEntries> keyColor;
extern std::array<int16_t, kMaxKeys> keyFinger;
extern std::array<int16_t, 5> rowIndent;  // rows 1..4; element 0 unused
extern std::array<int16_t, 10> fingerColor;
extern std::array<int16_t, 10> fingerHeight;

// Fills the tables from a template stream (see the template format).
void loadTemplate(std::istream& in);

// The first entry whose character is ch, for ch above 32; -1 when none.
int findEntry(int16_t ch);

// Puts every table back to its state at program start (for tests).
void resetKeyTable();
