#pragma once
// How characters and lines to type are said: a character by its name where
// the letter alone would be unclear when heard, a line word by word.

#include <cstdint>
#include <string>
#include <string_view>

namespace speech {

// "d", "capital T", "7", "space", "semicolon", "ü", "capital Ä".
std::string nameOf(char32_t c);
// A character code of a sample or a key (code page 437 above 127).
std::string nameOfCode(uint8_t code);

// A line to type as it is said: word after word with a pause between them
// (a comma), each mark in a word by its name, a capital at the start of a
// word announced ("capital The, cat apostrophe s, hat full stop").
std::string wordsOf(std::string_view line);

}  // namespace speech
