/*
 * Feeds short keyboard templates, written as text, to the template reader and checks the global
 * key table it fills. The loading tests go through load, which resets that table before parsing,
 * so nothing from one text reaches the next and a value that was not read shows as its start
 * value. The main test walks a list of cases, each pairing a text with a function that inspects
 * the globals straight after loading. The other tests check templateKeys, judged by its return
 * value alone, and the reset itself.
 */
#include "keyboard/keytable.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The reset has to come first: a template that stops early leaves the remaining values untouched,
// and the cases below expect those to be the start values.
void load(const std::string& text) {
  resetKeyTable();
  std::istringstream in(text);
  loadTemplate(in);
}

// n one-cell keys in one row: key i (from 0) has characters base + i and
// base + 200 + i, finger i % 10 and colours i % 16 and (i + 1) % 16.
std::string rowOfKeys(int n, int base) {
  std::string s = std::to_string(n);
  for (int i = 0; i < n; ++i) {
    s += " " + std::to_string(base + i) + " " + std::to_string(base + 200 + i) + " " +
         std::to_string(i % 10);
  }
  // Colours need a loop of their own because a template lists them after the last key of the row,
  // two per key, not beside each key.
  for (int i = 0; i < n; ++i)
    s += " " + std::to_string(i % 16) + " " + std::to_string((i + 1) % 16);
  return s + "\n";
}

// The leading space keeps the first colour apart from the number before it: "0 0 0" followed
// directly by "2" would read as 02. The newline does the same for levels appended behind.
const std::string kFingerColors = " 2 3 4 5 6 7 8 9 10 12\n";
// None of these is 11, the start value, so comparing the whole array tells colours that were read
// from colours that were not.
const std::array<int16_t, 10> kReadColors{2, 3, 4, 5, 6, 7, 8, 9, 10, 12};
const std::array<int16_t, 10> kDefaultColors{11, 11, 11, 11, 11, 11, 11, 11, 11, 11};

struct TemplateCase {
  const char* name;
  std::string text;
  std::function<void()> check;
};

TEST(KeyTable, TemplatesAreReadAsTheirValuesSay) {
  const std::vector<TemplateCase> cases = {
      {"one key in row 1", "0 0 0 0  1  97 65 3  14 14  0 0 0" + kFingerColors,
       [] {
         // A key makes two entries, unshifted then shifted, so key k owns entries 2k and 2k + 1,
         // while keyFinger has one element per key.
         EXPECT_EQ(entryCount, 2);
         const keyDef& a = keyTable[0];
         const keyDef& upper = keyTable[1];
         EXPECT_EQ(a.row, 1);
         EXPECT_EQ(a.column, 1);
         EXPECT_EQ(a.place, 0);
         EXPECT_EQ(a.character, 97);
         EXPECT_EQ(upper.row, 1);
         EXPECT_EQ(upper.column, 1);
         EXPECT_EQ(upper.place, 0);
         EXPECT_EQ(upper.character, 65);
         EXPECT_EQ(keyFinger[0], 3);
         EXPECT_EQ(keyColor[0], 14);
         EXPECT_EQ(keyColor[1], 14);
         EXPECT_EQ(fingerColor, kReadColors);
         EXPECT_EQ(findEntry('a'), 0);
         EXPECT_EQ(findEntry('A'), 1);
         EXPECT_EQ(findEntry('b'), -1);
       }},
      {"finger code 12 is two cells, 2 is one",
       "0 0 0 0  2  49 33 12  50 64 2  1 2 3 4  0 0 0" + kFingerColors,
       [] {
         EXPECT_EQ(entryCount, 4);
         // Code 12 is finger 2 plus 10 for two cells: the entries get places 1 (left) and 2
         // (right). With plain code 2 both entries have place 0 and share one cell.
         EXPECT_EQ(keyTable[0].place, 1);
         EXPECT_EQ(keyTable[1].place, 2);
         EXPECT_EQ(keyTable[2].place, 0);
         EXPECT_EQ(keyTable[3].place, 0);
         EXPECT_EQ(keyTable[2].column, 2);
         EXPECT_EQ(keyFinger[0], 2);
         EXPECT_EQ(keyFinger[1], 2);
         EXPECT_EQ((std::array{keyColor[0], keyColor[1], keyColor[2], keyColor[3]}),
                   (std::array<int16_t, 4>{1, 2, 3, 4}));
       }},
      {"a character on two keys resolves to the first",
       "0 0 0 0  1  97 65 4  5 5  1  98 97 6  7 7  0 0" + kFingerColors,
       [] {
         EXPECT_EQ(entryCount, 4);
         EXPECT_EQ(keyTable[2].row, 2);
         EXPECT_EQ(keyTable[2].column, 1);
         EXPECT_EQ(findEntry('a'), 0);
         EXPECT_EQ(findEntry('b'), 2);
       }},
      {"sign, octal, hexadecimal and the low 16 bits",
       "010 0x1F -5 0X10  1  0x10061 65601 0  0 0  0 0 0" + kFingerColors,
       [] {
         // A leading 0 means octal, so 010 is 8.
         EXPECT_EQ(rowIndent[1], 8);
         EXPECT_EQ(rowIndent[2], 31);
         EXPECT_EQ(rowIndent[3], -5);
         EXPECT_EQ(rowIndent[4], 16);
         // 0x10061 is 65536 + 97 and 65601 is 65536 + 65; the low 16 bits leave 97 and 65.
         EXPECT_EQ(keyTable[0].character, 'a');
         EXPECT_EQ(keyTable[1].character, 'A');
       }},
      {"numbers past 32 bits keep their low 16 bits and the rest is read",
       "4294967393 -4294967298 123456789012345678901234567890 0x1000000000000002A"
       "  1  4294967393 0x1000000041 0  0 0  0 0 0" +
           kFingerColors,
       [] {
         // 4294967393 is 2^32 + 97. The next number is -(2^32 + 2), which keeps its sign and
         // leaves -2.
         EXPECT_EQ(rowIndent[1], 97);
         EXPECT_EQ(rowIndent[2], -2);
         EXPECT_EQ(rowIndent[3], 2770);  // the number modulo 65536
         EXPECT_EQ(rowIndent[4], 42);
         EXPECT_EQ(entryCount, 2);
         EXPECT_EQ(keyTable[0].character, 'a');
         EXPECT_EQ(keyTable[1].character, 'A');
         EXPECT_EQ(fingerColor, kReadColors);
       }},
      {"0x without a hex digit is 0, and reading stops at the x", "1 2 0xg 4  1  97 65 3  14 14",
       [] {
         EXPECT_EQ(rowIndent[2], 2);
         EXPECT_EQ(rowIndent[3], 0);
         // The 4 behind the bad word is not read, so this is still the start value.
         EXPECT_EQ(rowIndent[4], 0);
         EXPECT_EQ(entryCount, 0);
       }},
      {"a 0 that ends the text is read whole", "010 0 0 0  1  97 65 0",
       [] {
         EXPECT_EQ(rowIndent[1], 8);
         // The count is the real check here: a key counts only once its finger code is read, so
         // the final 0 must not fail for want of a following character.
         EXPECT_EQ(entryCount, 2);
         EXPECT_EQ(keyFinger[0], 0);
       }},
      {"missing finger colours stay 11", "0 0 0 0  1  97 65 3  14 14  0 0 0",
       [] {
         EXPECT_EQ(entryCount, 2);
         EXPECT_EQ(fingerColor, kDefaultColors);
       }},
      {"codes of 32 and below have no entry", "0 0 0 0  2  32 10 0  33 0 0  7 7 7 7  0 0 0",
       [] {
         // Such codes still take up entries, so the numbering holds and 33 is found at entry 2;
         // only the lookup refuses them.
         EXPECT_EQ(entryCount, 4);
         EXPECT_EQ(findEntry(32), -1);
         EXPECT_EQ(findEntry(10), -1);
         EXPECT_EQ(findEntry(0), -1);
         EXPECT_EQ(findEntry(33), 2);
       }},
      {"negative finger code is taken by its size",
       "0 0 0 0  2  49 33 -13  97 65 -4  1 1 1 1  0 0 0",
       [] {
         EXPECT_EQ(keyTable[0].place, 1);
         EXPECT_EQ(keyTable[1].place, 2);
         EXPECT_EQ(keyFinger[0], 3);
         EXPECT_EQ(keyTable[2].place, 0);
         EXPECT_EQ(keyFinger[1], 4);
       }},
      {"a negative row count has no keys and reads nothing more",
       "1 2 3 4  -3  1  97 65 3  14 14  0 0" + kFingerColors,
       [] {
         EXPECT_EQ(entryCount, 2);
         // After -3 the next number, 1, is already the key count of row 2.
         EXPECT_EQ(keyTable[0].row, 2);
         EXPECT_EQ(fingerColor, kReadColors);
       }},
      {"keys past 52 are dropped and the finger colours still line up",
       "0 0 0 0\n" + rowOfKeys(50, 200) + rowOfKeys(5, 300) + "0 0" + kFingerColors,
       [] {
         // 50 + 5 keys are offered and 52 kept, two entries each. The three dropped keys and their
         // colours must still be read, or their numbers would be taken for the row counts and
         // finger colours that follow.
         EXPECT_EQ(entryCount, 104);
         // Keys 50 and 51 are the first two of row 2; its last three are gone.
         EXPECT_EQ(keyTable[100].row, 2);
         EXPECT_EQ(keyTable[100].character, 300);
         EXPECT_EQ(keyTable[103].character, 501);
         EXPECT_EQ(keyTable[103].column, 2);
         // Entry 102 is the first entry of the second key in row 2, where i is 1, so its colours
         // are 1 and 2.
         EXPECT_EQ(keyColor[102], 1);
         EXPECT_EQ(keyColor[103], 2);
         EXPECT_EQ(keyFinger[51], 1);
         EXPECT_EQ(findEntry(301), 102);
         EXPECT_EQ(findEntry(302), -1);
         EXPECT_EQ(findEntry(504), -1);
         EXPECT_EQ(fingerColor, kReadColors);
       }},
      {"a template that ends inside a key keeps what was read", "4 3 2 1  2  97 65 3  98 66",
       [] {
         EXPECT_EQ(rowIndent[1], 4);
         EXPECT_EQ(rowIndent[4], 1);
         // The second key has both characters but no finger code, so it is not counted and neither
         // character can be found.
         EXPECT_EQ(entryCount, 2);
         EXPECT_EQ(findEntry('a'), 0);
         EXPECT_EQ(findEntry('b'), -1);
         EXPECT_EQ(findEntry('B'), -1);
         EXPECT_EQ(fingerColor, kDefaultColors);
       }},
      {"text that is no number stops every later read",
       "4 3 2 1  2  97 65 3  x 66 1  5 5 5 5  0 0 0" + kFingerColors,
       [] {
         EXPECT_EQ(entryCount, 2);
         // The colours stand behind the x, so the 5s never arrive.
         EXPECT_EQ(keyColor[0], 0);
         EXPECT_EQ(fingerColor, kDefaultColors);
       }},
      {"0..255 are code page 437, 256 up and U+ are code points",
       "0 0 0 0  3  132 142 1  1081 0x419 2  U+00F8 u+00D8 3  0 0 0 0 0 0  0 0 0" + kFingerColors,
       [] {
         EXPECT_EQ(keyTable[0].character, U'ä');
         EXPECT_EQ(keyTable[1].character, U'Ä');
         EXPECT_EQ(keyTable[2].character, U'й');
         EXPECT_EQ(keyTable[3].character, U'Й');
         EXPECT_EQ(keyTable[4].character, U'ø');
         // Only a capital U starts a code point: the rest is not read.
         EXPECT_EQ(keyTable[5].character, 0);
         // The third key broke off at its second character. Its first is already stored in
         // keyTable[4], yet the count stays at 4, so entries from entryCount on must not be taken
         // for keys.
         EXPECT_EQ(entryCount, 4);
         EXPECT_EQ(fingerColor, kDefaultColors);
       }},
      {"U+ past the last code point is no number",
       "0 0 0 0  1  U+110000 65 3  7 7  0 0 0" + kFingerColors,
       [] {
         // Code points end at U+10FFFF. The failure comes at the key's first value, so the 65
         // after it is not read either.
         EXPECT_EQ(entryCount, 0);
         EXPECT_EQ(findEntry('A'), -1);
       }},
      {"levels 3 and 4 follow the finger colours",
       "0 0 0 0  2  97 65 4  108 76 8  7 7 7 7  0 0 0" + kFingerColors +
           "3  1 U+0105 U+0104  2 U+0142 0  9 64 64",
       [] {
         EXPECT_EQ(fingerColor, kReadColors);
         EXPECT_EQ(keyLevels[0][0], U'ą');
         EXPECT_EQ(keyLevels[0][1], U'Ą');
         EXPECT_EQ(keyLevels[1][0], U'ł');
         // Templates number keys from 1 but findLevel answers from 0: the triple "1 U+0105 U+0104"
         // is key 0, with levels 3 and 4 in that order. A 0 in a triple means no character on that
         // level.
         EXPECT_EQ(findLevel(U'Ą').key, 0);
         EXPECT_EQ(findLevel(U'Ą').level, 4);
         EXPECT_EQ(findLevel(U'ł').key, 1);
         EXPECT_EQ(findLevel(U'ł').level, 3);
         // A key number the template does not have is passed over.
         EXPECT_EQ(findLevel('@').key, -1);
         // Characters of levels 3 and 4 are not entries, so findEntry misses them and findLevel
         // has to be asked.
         EXPECT_EQ(findEntry(U'ą'), -1);
         EXPECT_FALSE(levelThreeElsewhere);
       }},
      {"a 1 after the levels: level 3 is not on AltGr",
       "0 0 0 0  1  97 65 4  7 7  0 0 0" + kFingerColors + "1  1 U+00E6 0  1",
       [] {
         EXPECT_EQ(findLevel(U'æ').key, 0);
         EXPECT_TRUE(levelThreeElsewhere);
       }},
      {"a huge row count stops at the end of the template", "0 0 0 0  0x7FFF  97 65 3 98 66 1",
       [] {
         // The count promises 32767 keys, but the loop ends with the text after two.
         EXPECT_EQ(entryCount, 4);
         EXPECT_EQ(findEntry('B'), 3);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.text);
    // The check reads the globals, so it must run before the next load.
    c.check();
  }
}

// What reads whole as a template: numbers as the loader reads them in the
// template's shape, then at most the levels and their last word.
TEST(KeyTable, ATextReadsAsATemplateOnlyWhole) {
  // Two keys on row 3, their colours, the finger colours.
  const std::string two =
      "0 1 2 3  0  0  2 97 65 4 0x73 U+0053 03  7 7 7 7  0  1 2 3 4 5 6 7 8 9 10";
  struct Case {
    std::string text;
    int keys;
  };
  // An expected 0 means the text is not a whole template. This is stricter than loadTemplate,
  // which keeps what it could read from a text that breaks off.
  const Case cases[] = {
      {two, 2},
      {two + "\n", 2},
      {two + "  1  2 U+00E4 U+00C4", 2},       // levels 3 and 4 of key 2
      {two + "  1  2 U+00E4 U+00C4  1", 2},    // and level 3 away from AltGr
      {two + "  1  2 U+00E4 U+00C4  1 1", 0},  // one word too many
      {two + "  2  2 U+00E4 U+00C4", 0},       // a level's triple missing
      {two + " 9", 0},                         // a count of levels with none
      {two.substr(0, two.size() - 3), 0},      // the last finger colour missing
      {two + " x", 0},
      {"0 1 2 3  0  0  2 97 65 4 0x73 U+0053 0y  7 7 7 7  0  1 2 3 4 5 6 7 8 9 10", 0},
      {"0 1 2 3  0  0  -2 97 65 4  7 7  0  1 2 3 4 5 6 7 8 9 10", 0},
      {"the quick brown fox", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(templateKeys(c.text), c.keys) << c.text;
}

TEST(KeyTable, ResetRestoresTheStartValues) {
  // Indents, a key and finger colours are all set away from their start values first, so that the
  // reset has something to undo.
  load("1 1 1 1  1  97 65 3  14 14  0 0 0" + kFingerColors);
  resetKeyTable();
  EXPECT_EQ(entryCount, 0);
  EXPECT_EQ(rowIndent[1], 0);
  EXPECT_EQ(keyTable[0].character, 0);
  EXPECT_EQ(fingerColor, kDefaultColors);
  EXPECT_EQ(fingerHeight, (std::array<int16_t, 10>{2, 4, 6, 5, 3, 2, 4, 6, 5, 3}));
  EXPECT_EQ(findEntry('a'), -1);
}

}  // namespace
