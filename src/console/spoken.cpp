/*
 * Turns characters and lines of text into the words a listener hears. A byte is first mapped to a
 * code point, then named by the table of marks, as a control character, as a capital, or by its
 * own glyph. A whole line is read word by word, with letters and digits kept together and other
 * characters named through the same path.
 */
#include "console/spoken.h"

#include <array>

#include "base/cp437.h"
#include "console/phrases.h"

namespace speech {
namespace {

struct Named {
  char32_t c;
  std::string_view name;
};

// Every mark a keyboard of the shipped layouts types, by the name a learner
// hears in a lesson.
constexpr std::array<Named, 46> kNames = {{
    {U' ', "space"},
    {U'\t', "tab"},
    {U'!', "exclamation mark"},
    {U'"', "quotation mark"},
    {U'#', "hash"},
    {U'$', "dollar"},
    {U'%', "percent"},
    {U'&', "ampersand"},
    {U'\'', "apostrophe"},
    {U'(', "left parenthesis"},
    {U')', "right parenthesis"},
    {U'*', "asterisk"},
    {U'+', "plus"},
    {U',', "comma"},
    {U'-', "hyphen"},
    {U'.', "full stop"},
    {U'/', "slash"},
    {U':', "colon"},
    {U';', "semicolon"},
    {U'<', "less than"},
    {U'=', "equals"},
    {U'>', "greater than"},
    {U'?', "question mark"},
    {U'@', "at sign"},
    {U'[', "left bracket"},
    {U'\\', "backslash"},
    {U']', "right bracket"},
    {U'^', "caret"},
    {U'_', "underscore"},
    {U'`', "grave accent"},
    {U'{', "left brace"},
    {U'|', "vertical bar"},
    {U'}', "right brace"},
    {U'~', "tilde"},
    {U'£', "pound sign"},
    {U'€', "euro sign"},
    {U'§', "section sign"},
    {U'°', "degree sign"},
    {U'´', "acute accent"},
    {U'¨', "diaeresis"},
    {U'²', "superscript two"},
    {U'³', "superscript three"},
    {U'µ', "micro sign"},
    {U'¤', "currency sign"},
    {U'¬', "not sign"},
    {U'¦', "broken bar"},
}};

std::string_view markName(char32_t c) {
  for (const Named& n : kNames)
    if (n.c == c) return n.name;
  // Empty means the character has no name here, and nameOf goes on to its other cases.
  return {};
}

// Capitals of the Latin alphabets the shipped layouts type.
bool isCapital(char32_t c) {
  // The multiplication sign sits in the middle of the accented capitals, so it is left out.
  return (c >= U'A' && c <= U'Z') || (c >= U'À' && c <= U'Þ' && c != U'×');
}

bool isLetterOrDigit(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || isCapital(c) ||
         (c >= U'ß' && c <= U'ÿ' && c != U'÷');
}

// Codes below 128 stay as they are, so a tab byte still matches its entry in the table.
char32_t codePointOf(uint8_t code) { return code < 128 ? char32_t{code} : cp437::toUnicode(code); }

}  // namespace

std::string nameOf(char32_t c) {
  const std::string_view mark = markName(c);
  // The table comes before the control test, or a tab (9) would be called a control character.
  if (!mark.empty()) return phrase(mark);
  std::string glyph;
  if (c < 32 || c == 127) return phrase("control character");
  cp437::appendUtf8(glyph, c);
  if (isCapital(c)) return phrase("capital {}", glyph);
  return glyph;
}

std::string nameOfCode(uint8_t code) { return nameOf(codePointOf(code)); }

// "Hello, world" gives "capital Hello comma, world", if the phrases come back untranslated: pieces
// of a word are joined by spaces, words by a comma.
std::string wordsOf(std::string_view line) {
  std::string said;  // the words so far
  std::string word;  // the pieces of the word being read
  std::string run;   // the letters and digits being read
  bool capital = false;
  const auto endRun = [&] {
    if (run.empty()) return;
    if (!word.empty()) word += ' ';
    word += capital ? phrase("capital {}", run) : run;
    run.clear();
  };
  const auto endWord = [&] {
    endRun();
    // Leading, trailing and repeated spaces end here and add no empty word.
    if (word.empty()) return;
    if (!said.empty()) said += ", ";
    said += word;
    word.clear();
  };
  for (const char ch : line) {
    const char32_t c = codePointOf(static_cast<uint8_t>(ch));
    if (c == U' ') {
      endWord();
    } else if (isLetterOrDigit(c)) {
      // Only the first character of a run decides, so "ABC" is announced as capital once.
      if (run.empty()) capital = isCapital(c);
      cp437::appendUtf8(run, c);
    } else {
      // Letters before the mark must be flushed first to keep the spoken order.
      endRun();
      if (!word.empty()) word += ' ';
      word += nameOf(c);
    }
  }
  // The last word has no space after it to end it.
  endWord();
  return said;
}

}  // namespace speech
