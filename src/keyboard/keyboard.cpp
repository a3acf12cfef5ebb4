#include "keyboard/keyboard.h"

#include <string>

#include "base/cp437.h"
#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"

namespace {
// Black on cyan, blinking: the whole attribute, so the lit key stands out on
// any background.
constexpr uint8_t kLitAttribute = attributeOf(color::black + color::blink, color::cyan);

// Legends show capitals; every character outside a..z stands as it is, a
// code from 1 to 31 as its code page 437 glyph (21 is the German and French
// keyboards' section sign). A key without a character shows a blank.
char32_t legend(int32_t ch) {
  if (ch <= 0 || ch == 32) return U' ';
  if (ch < 32) return cp437::toUnicode(static_cast<uint8_t>(ch));
  return static_cast<char32_t>((ch >= 'a' && ch <= 'z') ? ch - 'a' + 'A' : ch);
}

// The bell, backspace, line feed and carriage return write nothing on the
// screen, so a legend of one of them leaves its cell as it was, silently.
void putLegend(int32_t ch) {
  if (ch == 7 || ch == 8 || ch == 10 || ch == 13) return;
  putCodePoint(legend(ch));
}

constexpr std::string_view kAltGrNote = "Hold AltGr";
constexpr std::string_view kAltGrShiftNote = "Hold AltGr+Shift";
constexpr std::string_view kLevel3Note = "Level 3";
constexpr std::string_view kLevel4Note = "Level 4";
constexpr size_t kNoteWidth = kAltGrShiftNote.size();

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
    putLegend(keyTable[i].character);
  }
}

std::string_view keyboard::levelNote(int level) {
  if (levelThreeElsewhere) return level == 4 ? kLevel4Note : kLevel3Note;
  return level == 4 ? kAltGrShiftNote : kAltGrNote;
}

int keyboard::cellOf(int32_t ch) const {
  if (ch <= 32) return -1;
  if (const int e = findEntry(ch); e >= 0) return e;
  // Level 3 shows in the key's first cell, level 4 in its second.
  const LevelKey at = findLevel(ch);
  return at.key < 0 ? -1 : 2 * at.key + (at.level - 3);
}

void keyboard::showNote(int level) {
  if (level == 0 && !noteShown_) return;
  const CursorGuard keep(CursorGuard::cursorAndAttribute);
  gotoXY(noteX(), noteY());
  std::string text(level == 0 ? std::string_view() : levelNote(level));
  text.resize(kNoteWidth, ' ');
  setColor(color::white);
  putText(text);
  noteShown_ = level != 0;
}

void keyboard::lightKey(int16_t ch) {
  const int32_t c = codePointOf(ch);
  const int e = cellOf(c);
  if (e < 0) return;
  const CursorGuard keep(CursorGuard::cursorAndAttribute);
  const auto i = static_cast<size_t>(e);
  setAttribute(kLitAttribute);
  gotoXY(cells_[i].x, cells_[i].y);
  putLegend(c);
}

void keyboard::dimKey(int16_t ch) {
  const int32_t c = codePointOf(ch);
  const int e = cellOf(c);
  if (e < 0) return;
  const CursorGuard keep(CursorGuard::cursorAndAttribute);
  auto i = static_cast<size_t>(e);
  // A level-3 or level-4 character gives its cell back to the key's legend,
  // on a one-cell key the second one, which is drawn over the first.
  const bool legendItself = findEntry(c) == e;
  if (!legendItself && keyTable[i].place == 0) i |= 1;
  setColor(keyColor[i]);
  gotoXY(cells_[i].x, cells_[i].y);
  putLegend(legendItself ? c : keyTable[i].character);
}

void keyboard::moveLight(int16_t ch) {
  if (ch > 32) {
    const int32_t c = codePointOf(ch);
    if (cellOf(c) < 0) return;
    dimKey(litChar_);
    litChar_ = ch;
    lightKey(ch);
    showNote(findEntry(c) >= 0 ? 0 : findLevel(c).level);
  } else if (ch == 32) {
    // litChar stays: the next move dims that key once more, which shows nothing new.
    dimKey(litChar_);
    showNote(0);
  }
}
