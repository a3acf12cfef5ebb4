#include "keyboard/keyboard.h"

#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"

namespace {
// Black on cyan, blinking: the whole attribute, so the lit key stands out on
// any background.
constexpr uint8_t kLitAttribute = attributeOf(color::black + color::blink, color::cyan);

// Legends show capitals; every code outside a..z stands as it is.
uint8_t legend(int16_t ch) {
  const int16_t upper = (ch >= 'a' && ch <= 'z') ? static_cast<int16_t>(ch - 'a' + 'A') : ch;
  return static_cast<uint8_t>(upper);
}

}  // namespace

keyboard::keyboard(int16_t originX, int16_t originY) : originX_(originX), originY_(originY) {
  for (int e = 0; e < entryCount && e < kMaxEntries; ++e) {
    const keyDef& key = keyTable[static_cast<size_t>(e)];
    const int indent = (key.row >= 1 && key.row <= 4) ? rowIndent[static_cast<size_t>(key.row)] : 0;
    CellPos& cell = cells_[static_cast<size_t>(e)];
    cell.x = static_cast<int16_t>(originX_ + 5 * key.column + indent + (key.place == 2 ? 1 : 0));
    cell.y = static_cast<int16_t>(originY_ + 2 * key.row);
  }
}

void keyboard::drawKeys() {
  drawKeys([](int entry) { return keyColor[static_cast<size_t>(entry)]; });
}

void keyboard::drawKeys(const std::function<int(int entry)>& colourOf) {
  const CursorGuard keep(CursorGuard::cursorAndAttribute);
  for (int e = 0; e < entryCount && e < kMaxEntries; ++e) {
    const auto i = static_cast<size_t>(e);
    gotoXY(cells_[i].x, cells_[i].y);
    setColor(colourOf(e));
    putChar(legend(keyTable[i].character));
  }
}

void keyboard::lightKey(int16_t ch) {
  if (ch <= 32) return;
  const int e = findEntry(ch);
  if (e < 0) return;
  const CursorGuard keep(CursorGuard::cursorAndAttribute);
  const auto i = static_cast<size_t>(e);
  setAttribute(kLitAttribute);
  gotoXY(cells_[i].x, cells_[i].y);
  putChar(legend(ch));
}

void keyboard::dimKey(int16_t ch) {
  if (ch <= 32) return;
  const int e = findEntry(ch);
  if (e < 0) return;
  const CursorGuard keep(CursorGuard::cursorAndAttribute);
  const auto i = static_cast<size_t>(e);
  setColor(keyColor[i]);
  gotoXY(cells_[i].x, cells_[i].y);
  putChar(legend(ch));
}

void keyboard::moveLight(int16_t ch) {
  if (ch > 32) {
    if (findEntry(ch) < 0) return;
    dimKey(litChar_);
    litChar_ = ch;
    lightKey(ch);
  } else if (ch == 32) {
    // litChar stays: the next move dims that key once more, which shows nothing new.
    dimKey(litChar_);
  }
}
