#pragma once
// The on-screen keyboard: every key's legend at its cell, and the key of the
// character to strike next lit.

#include <array>
#include <cstdint>

#include "keyboard/keytable.h"

class keyboard {
 public:
  keyboard(int16_t originX, int16_t originY);

  void drawKeys();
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
