#pragma once
// The on-screen keyboard: every key's legend at its cell, and the key of the
// character to strike next lit.

#include <array>
#include <cstdint>
#include <functional>

#include "keyboard/keytable.h"

class keyboard {
 public:
  keyboard(int16_t originX, int16_t originY);

  // Every legend in its table colour.
  void drawKeys();
  // Every legend in the colour given for its entry of the key table (a
  // screen of its own colours leaves the table as the template set it).
  void drawKeys(const std::function<int(int entry)>& colourOf);
  void lightKey(int16_t ch);
  void dimKey(int16_t ch);
  void moveLight(int16_t ch);

  int16_t litChar() const { return litChar_; }

 private:
  struct CellPos {
    int16_t x = 0, y = 0;
  };
  int16_t originX_;
  int16_t originY_;
  std::array<CellPos, kMaxEntries> cells_{};
  int16_t litChar_ = 0;
};
