#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "base/charset.h"
#include "base/utf8.h"
#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/speech.h"
#include "keyboard/keytable.h"
#include "practice/modes.h"

namespace {
constexpr std::string_view kTitle = "Code Practice";
constexpr std::string_view kHint = "Press Esc to exit or Enter to go to the next line";
constexpr std::string_view kNothingToType = "Sorry, the code has no line this keyboard can type.";
// The rows above the one to type, for what comes before it.
constexpr int16_t kContextRows = 3;
constexpr int16_t kPlaceY = 4;  // the file and line
constexpr char kStandIn = '?';  // in the sample where a character has no code

// Draws a row of code at (x, y), with the mark of a row that goes on, in
// light grey where the row is not all dim.
void drawRow(int16_t x, int16_t y, const CodeRow& row, int textColor) {
  clearLine(x, y);
  gotoXY(x, y);
  setColor(textColor);
  for (const char32_t c : row.codePoints()) putCodePoint(c);
  if (row.continues) {
    if (textColor != color::darkGrey) setColor(color::lightGrey);
    putCodePoint(kContinuedMark);
  }
}
}  // namespace

void codePractice::showTitle() { drawTitle(kTitle); }

bool codePractice::prepare(const CodeRow& row) {
  sample.clear();
  given_.clear();
  bool anyTyped = false;
  const std::u32string text = row.codePoints();
  for (size_t p = 0; p < text.size() && p < kSampleLimit; ++p) {
    const char32_t c = text[p];
    const bool indentation = p < row.indent;
    if ((indentation && !code_.typeIndent) || !keyboardTypes(c)) {
      sample.push_back(static_cast<char>(charset::fromCodePoint(c).value_or(kStandIn)));
      given_.push_back(c);
    } else {
      sample.push_back(static_cast<char>(*charset::fromCodePoint(c)));
      given_.push_back(0);
      anyTyped = anyTyped || c != U' ';
    }
  }
  return anyTyped;
}

int16_t codePractice::nextSample() {
  // Once round every row (and past every empty file) at most: a row may be
  // left (Esc) and taken up again.
  size_t steps = code_.files.size();
  for (const CodeFile& f : code_.files) steps += f.rows.size();
  for (size_t tried = 0; tried <= steps; ++tried) {
    if (advance_) {
      if (++row_ >= code_.files[file_].rows.size()) {
        row_ = 0;
        file_ = (file_ + 1) % code_.files.size();
      }
    }
    advance_ = true;
    if (row_ < code_.files[file_].rows.size() && prepare(code_.files[file_].rows[row_])) {
      advance_ = false;
      return 1;
    }
  }
  return 0;
}

void codePractice::showCode() {
  const CodeFile& f = code_.files[file_];
  const CodeRow& current = f.rows[row_];
  clearLine(sampleX, kPlaceY);
  gotoXY(sampleX, kPlaceY);
  setColor(color::lightGrey);
  // A file's name may hold anything but a slash and NUL: what is not
  // well-formed or would move the cursor is shown as a question mark.
  const std::string place = f.name + ", line " + std::to_string(current.line);
  size_t shown = 0;
  for (size_t i = 0; i < place.size() && shown < kSampleLimit; ++shown) {
    const std::optional<utf8::Decoded> d = utf8::decodeAt(place, i);
    const bool plain = d && !d->incomplete && d->codePoint >= 32 && d->codePoint != 127 &&
                       !utf8::isC1(d->codePoint);
    putCodePoint(plain ? d->codePoint : U'?');
    i += d && !d->incomplete ? d->length : 1;
  }
  for (int16_t k = 0; k < kContextRows; ++k) {
    const auto y = static_cast<int16_t>(sampleY - kContextRows + k);
    const auto back = static_cast<size_t>(kContextRows - k);
    if (row_ >= back) {
      drawRow(sampleX, y, f.rows[row_ - back], color::darkGrey);
    } else {
      clearLine(sampleX, y);
    }
  }
  drawRow(sampleX, sampleY, current, color::lightGreen);
}

int16_t codePractice::typeLine() {
  const CodeRow& row = code_.files[file_].rows[row_];
  // Said from its first character to type, each symbol by its name.
  std::string spoken = sample.substr(std::min(row.indent, sample.size()));
  for (size_t p = 0; p < spoken.size(); ++p)
    if (row.indent + p < given_.size() && given_[row.indent + p] != 0) spoken[p] = ' ';
  const int16_t result = typeSample(given_, spoken);
  if (result != lineEscaped) advance_ = true;
  return result;
}

void codePractice::run() {
  if (code_.files.empty() || nextSample() == 0) {
    clearScreen();
    setColor(color::yellow);
    gotoXY(4, 10);
    putText(kNothingToType);
    speech::say(kNothingToType, speech::Cut::yes);
    waitAnyKey();
    return;
  }
  drawScreen(kHint, promptX);
  int16_t result = lineDone;
  bool first = true;
  do {
    if (!first && nextSample() == 0) return;
    first = false;
    showCode();
    result = practiseLine();
  } while (result != lineEscaped);
}
