#pragma once
// The on-screen keyboard: every key's legend at its cell, and the key of the
// character to strike next lit.
//
// The characters come as codes of the console's character set, as the
// practice modes hold them. A character of level 3 or 4 (AltGr) lights the
// key that gives it, shows the character there, and says below the keyboard
// what is held with the key.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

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

  // What the note below the keyboard says for a character of level 3 or 4.
  static std::string_view levelNote(int level);
  // Where that note starts (column, row), from the origin.
  int16_t noteX() const { return static_cast<int16_t>(originX_ + kNoteColumn); }
  int16_t noteY() const { return static_cast<int16_t>(originY_ + kNoteRow); }

 private:
  struct CellPos {
    int16_t x = 0, y = 0;
  };
  static constexpr int kNoteColumn = 30, kNoteRow = 9;
  // The cell that shows ch when lit, -1 when no key gives it.
  int cellOf(int32_t ch) const;
  void showNote(int level);

  int16_t originX_;
  int16_t originY_;
  std::array<CellPos, kMaxEntries> cells_{};
  int16_t litChar_ = 0;
  bool noteShown_ = false;
};
