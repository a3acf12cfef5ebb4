#pragma once
// The tutor's character set: the 256 codes its texts are held in (sample
// lines, courses, keys typed, the drill's tables). Codes 0..127 are ASCII.
// Codes 128..255 are code page 437, as on the PC, until a keyboard whose
// characters code page 437 lacks is loaded (Cyrillic, Greek, Polish ą ę ł):
// those characters then take the codes of code page 437 characters the
// keyboard does not have, box drawing first, so every character of the
// keyboard has a code. Files, the screen, the terminal and the statistics
// see code points; the codes are the tutor's own.
//
// The system's own glyphs (the frame, the finger bars) are code page 437
// codes whatever the character set holds (console::putGlyph).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace charset {

// The code point of a code.
char32_t toCodePoint(uint8_t code);
// The code of a code point, if the character set has it.
std::optional<uint8_t> fromCodePoint(char32_t codePoint);

// Gives a code to each of these characters that has none, in their order,
// while codes are left to give (127). Starts from code page 437 each time.
void makeRoomFor(std::u32string_view characters);
// Back to code page 437.
void reset();

// Text in the character set as UTF-8, code by code.
std::string toUtf8(std::string_view text);

// A Greek vowel with its accent (tonos) as the vowel alone (ά as α, ΐ as
// ϊ): the Greek keyboard gives the accent only through a dead key, which is
// not practised, so the letter is typed without it. 0 for any other.
char32_t withoutTonos(char32_t c);

// The small letter of a capital of the Latin, Greek and Cyrillic alphabets;
// any other character as it is.
char32_t lowerCase(char32_t c);

// A letter of the scripts keyboards write: the Latin alphabet with its
// accented and national letters, Greek, Cyrillic, Armenian, Hebrew, Arabic
// and Georgian.
bool isLetter(char32_t codePoint);

}  // namespace charset
