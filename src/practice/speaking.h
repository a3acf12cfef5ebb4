#pragma once
// What the practice says, for a learner who listens rather than looks: the
// line to type, the key that was expected and the finger that strikes it,
// what Backspace rubbed out, the score.

#include <cstdint>
#include <string>
#include <string_view>

// "left middle finger", "right thumb"; finger numbers as the key table's.
std::string fingerName(int16_t finger);

// A character expected and the finger that strikes it: "d, left middle
// finger", "capital T, left index finger", "space, right thumb"; the name
// alone for a character that no key of the layout gives.
std::string expectedText(int16_t code);

// "182 keys a minute, 96 percent", and the remark where the score has it.
std::string scoreText(uint32_t keys, uint32_t errors, uint32_t words, double seconds);

// A line to type as it is said: word by word (see speech::wordsOf), a word
// that comes three times or more in a row said once with the count ("fj, 26
// times"), as the letter drill's lines are.
std::string spokenLine(std::string_view line);

// Says that the line is done and the tutor waits for a key ("line done,
// press a key"), after what was said of it.
void sayLineDone();

// Says a line to type (spokenLine); cuts off what is being said unless
// the line follows its screen's title.
void sayLine(std::string_view line, bool afterTitle);
