#include "keyboard/palms.h"

#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "keyboard/keytable.h"

namespace {
constexpr uint8_t kBarGlyph = 178;  // dark shade
constexpr int16_t kRightThumb = 5;
}  // namespace

finger::finger(int16_t x, int16_t bottom, int16_t height, int16_t barColor)
    : x_(x), bottom_(bottom), height_(height), barColor_(barColor) {}

void finger::draw() { paint(barColor_); }

void finger::drawLit() { paint(barColor_ + color::blink); }

// The bar grows from its bottom row upward; the cursor is left just right of
// its top cell.
void finger::paint(int colour) {
  const CursorGuard keep(CursorGuard::attribute);
  setColor(colour);
  for (int k = 1; k <= height_; ++k) {
    gotoXY(x_, bottom_ - k + 1);
    putGlyph(kBarGlyph);
  }
}

bipalm::bipalm(int16_t leftX, int16_t leftBottom, int16_t rightX, int16_t rightBottom)
    : leftX_(leftX), leftBottom_(leftBottom), rightX_(rightX), rightBottom_(rightBottom) {
  // Left hand from the little finger (4) in at leftX to the thumb (0); right
  // hand from the thumb (5) to the little finger (9) out at rightX.
  for (int n = 0; n < 10; ++n) {
    const bool left = n < 5;
    const int16_t x = left ? static_cast<int16_t>(leftX_ + 2 * (4 - n))
                           : static_cast<int16_t>(rightX_ - 2 * (9 - n));
    const auto i = static_cast<size_t>(n);
    fingers_[i] = std::make_unique<finger>(x, left ? leftBottom_ : rightBottom_, fingerHeight[i],
                                           fingerColor[i]);
  }
}

void bipalm::drawFingers() {
  const CursorGuard keep;
  for (auto& bar : fingers_) bar->draw();
}

void bipalm::selectFinger(int16_t n) {
  // Every caller passes 0..9; anything else would name no bar at all.
  if (n < 0 || n > 9) return;
  const CursorGuard keep;
  fingers_[static_cast<size_t>(selected_)]->draw();
  selected_ = n;
  fingers_[static_cast<size_t>(selected_)]->drawLit();
}

void bipalm::dropFinger() {
  const CursorGuard keep;
  fingers_[static_cast<size_t>(selected_)]->draw();
}

void bipalm::showFinger(int16_t ch) {
  const CursorGuard keep;
  if (ch > 32) {
    const int32_t c = codePointOf(ch);
    const int e = findEntry(c);
    if (e >= 0) {
      selectFinger(keyFinger[static_cast<size_t>(e / 2)]);
    } else if (const LevelKey at = findLevel(c); at.key >= 0) {
      selectFinger(keyFinger[static_cast<size_t>(at.key)]);
    }
  } else if (ch == 32) {
    selectFinger(kRightThumb);
  }
}
