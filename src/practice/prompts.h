#pragma once
// What a mode asks or tells the person outside the typing itself.

#include <cstdint>
#include <string_view>

// The question at (x, y) in light green, a frame below it from (x, y + 1) to
// (23, y + 3) and the number typed inside it in white (at most 12 digits, as
// the number editor takes them); the number as the editor gives it.
int16_t askNumber(int16_t x, int16_t y, std::string_view question);

// What a mode shows when it has no samples to give: the message on a cleared
// screen, until a key is pressed.
void reportNoSamples();
