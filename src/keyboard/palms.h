/*
 * Draws the bars on the console and moves the blink between them, steadying the old bar before
 * lighting the new one.
 */
#pragma once
// The finger bars: ten upright bars, five per hand; the finger that strikes
// the next character blinks.

#include <array>
#include <cstdint>
#include <memory>

class finger {
 public:
  finger(int16_t x, int16_t bottom, int16_t height, int16_t barColor);
  void draw();
  void drawLit();

  int16_t x() const { return x_; }
  int16_t bottom() const { return bottom_; }
  int16_t height() const { return height_; }
  int16_t barColor() const { return barColor_; }

 private:
  void paint(int colour);
  int16_t x_, bottom_, height_, barColor_;
};

class bipalm {
 public:
  // Bars stand two columns apart, so the left thumb is at leftX + 8 and the right at rightX - 8.
  bipalm(int16_t leftX, int16_t leftBottom, int16_t rightX, int16_t rightBottom);

  void drawFingers();
  void selectFinger(int16_t n);
  void dropFinger();
  // A code below 32 or on no key leaves the selection unchanged.
  void showFinger(int16_t ch);

  int16_t selected() const { return selected_; }
  const finger& bar(int n) const { return *fingers_[static_cast<size_t>(n)]; }

 private:
  std::array<std::unique_ptr<finger>, 10> fingers_;
  int16_t leftX_, leftBottom_, rightX_, rightBottom_;
  // Must index a bar from the start, as selectFinger first redraws this one.
  int16_t selected_ = 5;
};
