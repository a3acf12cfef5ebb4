#pragma once
// The order in which a person learns the keys of the loaded keyboard: the
// home row first, then the row above, the row below and the digit row, and
// last the shifted characters. Computed from the key table alone, so every
// layout gets its own order.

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
