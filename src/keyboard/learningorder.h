#pragma once
// The order in which a person learns the keys of the loaded keyboard: the
// home row first, then the row above, the row below and the digit row, and
// last the shifted characters. Computed from the key table alone, so every
// layout gets its own order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The keyboard row (1..4) the fingers rest on. Row 3 when each of the eight
// fingers has a key there and it holds a letter (the usual template: digits,
// top row, home row, bottom row); otherwise the row holding the most letters
// struck by the fingers (thumb keys aside), a tie going to the row nearest
// row 3 (3, 2, 4, 1). 0 when the table holds no keys.
int homeRow();

// Every character of the key table above 32, once, in learning order:
// - the first characters of the keys, row by row: the home row, the row
//   above it, the row below it, the digit row (row 1), then any row left,
//   nearest the home row first;
// - within a row, by finger reach: each finger's own key first (for an
//   index finger its key farthest from the middle of the keyboard, for the
//   other fingers their key nearest to it), then the keys one reach away
//   (the index fingers stretching inwards, the others outwards), then two;
//   keys of equal reach from the index fingers to the little fingers
//   (thumb keys last), the left hand before the right;
// - then the second characters of the keys in the same key order, the
//   capitals first, then the shifted symbols.
// A character on two keys comes where its first key comes.
std::u32string learningOrderOfCodePoints();

// The same order in the tutor's character set (console/charset.h), which
// has a code for every character of the keyboard.
std::string learningOrder();

// The adaptive drill's order, for text in a language whose letters occur
// letterWeight[c] times: the letters among the keys' first characters, the
// most used first, each weighed by how easily its key is reached (the home
// row most, then the row above, the row below, the digit row; a finger's
// own key before a stretch; the little fingers least); then every other
// character in learningOrder()'s order. Among the first `firstKeys` there
// are at least two vowels where the layout's letters hold two, so that the
// first lines can be words.
std::string frequencyOrder(const std::array<double, 256>& letterWeight, size_t firstKeys);

// The character the same key gives unshifted, for a character that is the
// second character of a key (a capital, a shifted symbol); 0 for any other.
uint8_t unshiftedOf(uint8_t ch);

// Whether the character (a console code) is a vowel of the Latin alphabet,
// accented or not.
bool isVowel(uint8_t ch);
