#pragma once
// The key table: process-wide tables filled once from the keyboard template
// and only read afterwards, by every on-screen keyboard and pair of palms.
//
// Characters are Unicode code points. A template number from 0 to 255 is a
// code page 437 code (so every older template reads as it always did), a
// number from 256 up is a code point, and U+ with hex digits (U+00F8) is
// always a code point.

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

struct keyDef {
  int16_t row = 0;        // 1..4 from the top
  int16_t column = 0;     // 1.. within the row, in template order
  int16_t place = 0;      // 0 one-cell legend, 1 left cell, 2 right cell
  int32_t character = 0;  // code point; 0 or below 32 for none
};

constexpr int kMaxKeys = 52;
constexpr int kMaxEntries = 2 * kMaxKeys;
// Levels 3 and 4 (AltGr and AltGr with Shift) of each key: two characters
// a key beyond its legends, so the table holds 4 * kMaxKeys characters.
constexpr int kLevelsBeyond = 2;

extern std::array<keyDef, kMaxEntries> keyTable;
extern int16_t entryCount;
extern std::array<int16_t, kMaxEntries> keyColor;
extern std::array<int16_t, kMaxKeys> keyFinger;
extern std::array<int16_t, 5> rowIndent;  // rows 1..4; element 0 unused
extern std::array<int16_t, 10> fingerColor;
extern std::array<int16_t, 10> fingerHeight;
// keyLevels[k][0] and [1]: the characters of key k on levels 3 and 4, 0 for none.
extern std::array<std::array<int32_t, kLevelsBeyond>, kMaxKeys> keyLevels;
// True when the layout reaches level 3 with a key other than AltGr (Neo:
// CapsLock and #), so the screen names the level rather than the key.
extern bool levelThreeElsewhere;

// Fills the tables from a template stream (see the template format), and
// gives every character of the keyboard a code of the tutor's character set
// (console/charset.h). After
// the ten finger colours a template may go on with its levels 3 and 4: a
// count n, then n triples (key number from 1 in template order, level-3
// character, level-4 character), then 1 when level 3 is not on AltGr.
void loadTemplate(std::istream& in);

// How many keys a text holds when the whole of it reads as a keyboard
// template: numbers alone (as the loader reads them), four row indents, four
// rows of keys with their colours, the ten finger colours, then at most the
// levels 3 and 4 and their last word; 0 for any other text.
int templateKeys(std::string_view text);

// The first entry whose character is ch, for ch above 32; -1 when none.
// Only the legends (levels 1 and 2) are searched.
int findEntry(int32_t ch);

// The key that gives ch on level 3 or 4, for a character that no legend
// has: level is 3 or 4; key -1 when no key gives it there.
struct LevelKey {
  int key = -1;
  int level = 0;
};
LevelKey findLevel(int32_t ch);

// Whether the keyboard loaded types the character: space always, any other
// by a legend or on a third or fourth level, and only one the tutor's
// character set holds.
bool keyboardTypes(char32_t c);

// The code point of a code of the tutor's character set (console/charset.h),
// as the practice modes pass the character to strike.
int32_t codePointOf(int16_t consoleCode);

// Puts every table, and the character set, back to their state at program
// start (for tests).
void resetKeyTable();
