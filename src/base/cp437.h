#pragma once
// Code page 437, the console's character set, and its Unicode glyphs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cp437 {

// The Unicode code point of the glyph shown for a CP437 code (0 shows as a blank).
char32_t toUnicode(uint8_t code);

// The CP437 code whose glyph is the given code point, if CP437 has one.
// ASCII maps to itself (control codes included).
std::optional<uint8_t> fromUnicode(char32_t codePoint);

// What a keyboard types for the typographic punctuation of modern texts,
// which CP437 lacks or shows as a character no key gives: the curly and low
// quotes and primes as ' and ", the dashes and the minus sign as -, the
// ellipsis as ..., the no-break, narrow no-break and thin spaces as a space.
// Empty for every other code point.
std::string_view typedForm(char32_t codePoint);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t codePoint);

// The glyph of a CP437 code as UTF-8.
std::string glyphUtf8(uint8_t code);

// CP437 text as UTF-8, code by code.
std::string toUtf8(std::string_view cp437Text);

}  // namespace cp437
