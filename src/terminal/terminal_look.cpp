#include "terminal/terminal_look.h"

#include <cwchar>
#include <optional>
#include <string>

#include "base/cp437.h"
#include "console/screen.h"

namespace look {
namespace {

// ASCII letters for the glyphs of codes 0..31 and 128..255. The box-drawing
// codes 179..218 are filled from their shapes instead.
constexpr std::string_view kLowAscii = " @@****o#o#oo&&*><|!PS_|^v><L-^v";
constexpr std::string_view kHighAscii =
    "CueaaaaceeeiiiAA"   // 128
    "EaAooouuyOUcLYPf"   // 144
    "aiounNao?--%%!<>"   // 160
    ":%#|||||||||||||"   // 176 (179.. are lines)
    "||||||||||||||||"   // 192
    "|||||||||||#####"   // 208 (219.. are blocks)
    "aBGpSsutFOOd8fen"   // 224
    "=+><()/~o..vn2# ";  // 240
static_assert(kLowAscii.size() == 32);
static_assert(kHighAscii.size() == 128);

// Which ways the lines of the box-drawing codes 179..218 run.
constexpr int kUp = 1, kDown = 2, kLeft = 4, kRight = 8;
constexpr std::array<uint8_t, 40> kBoxWays = {
    3,  7, 7,  7,  6,  6,  7,  3,  6,  5,  5,  5,  6, 9, 13, 14, 11, 12, 15, 11,  // 179
    11, 9, 10, 13, 14, 11, 12, 15, 13, 13, 14, 14, 9, 9, 10, 10, 15, 15, 5,  10,  // 199
};

StandIn boxStandIn(uint8_t code) {
  switch (kBoxWays[code - 179]) {
    case kUp | kDown:
      return {Special::VLine, '|'};
    case kLeft | kRight:
      return {Special::HLine, code == 205 ? '=' : '-'};
    case kDown | kRight:
      return {Special::ULCorner, '+'};
    case kDown | kLeft:
      return {Special::URCorner, '+'};
    case kUp | kRight:
      return {Special::LLCorner, '+'};
    case kUp | kLeft:
      return {Special::LRCorner, '+'};
    case kUp | kDown | kRight:
      return {Special::LTee, '+'};
    case kUp | kDown | kLeft:
      return {Special::RTee, '+'};
    case kDown | kLeft | kRight:
      return {Special::TTee, '+'};
    case kUp | kLeft | kRight:
      return {Special::BTee, '+'};
    default:
      return {Special::Plus, '+'};
  }
}

Special specialOf(uint8_t code) {
  switch (code) {
    case 4:
      return Special::Diamond;
    case 7:
    case 249:
    case 250:
      return Special::Bullet;
    case 16:
    case 26:
      return Special::RightArrow;
    case 17:
    case 27:
      return Special::LeftArrow;
    case 24:
    case 30:
      return Special::UpArrow;
    case 25:
    case 31:
      return Special::DownArrow;
    case 156:
      return Special::Sterling;
    case 176:
    case 177:
    case 178:
      return Special::Board;
    case 219:
    case 220:
    case 221:
    case 222:
    case 223:
      return Special::Block;
    case 227:
      return Special::Pi;
    case 241:
      return Special::PlusMinus;
    case 242:
      return Special::GreaterEqual;
    case 243:
      return Special::LessEqual;
    case 248:
      return Special::Degree;
    default:
      return Special::None;
  }
}

}  // namespace

int terminalColour(int pcColour) {
  static constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pcColour & 7] + (pcColour & 8);
}

char acsLetter(Special s) {
  switch (s) {
    case Special::VLine:
      return 'x';
    case Special::HLine:
      return 'q';
    case Special::ULCorner:
      return 'l';
    case Special::URCorner:
      return 'k';
    case Special::LLCorner:
      return 'm';
    case Special::LRCorner:
      return 'j';
    case Special::LTee:
      return 't';
    case Special::RTee:
      return 'u';
    case Special::TTee:
      return 'w';
    case Special::BTee:
      return 'v';
    case Special::Plus:
      return 'n';
    case Special::Board:
      return 'a';
    case Special::Block:
      return '0';
    case Special::Bullet:
      return '~';
    case Special::Degree:
      return 'f';
    case Special::PlusMinus:
      return 'g';
    case Special::LessEqual:
      return 'y';
    case Special::GreaterEqual:
      return 'z';
    case Special::Pi:
      return '{';
    case Special::Sterling:
      return '}';
    case Special::Diamond:
      return '`';
    case Special::UpArrow:
      return '-';
    case Special::DownArrow:
      return '.';
    case Special::LeftArrow:
      return ',';
    case Special::RightArrow:
      return '+';
    case Special::None:
      break;
  }
  return 0;
}

Looks::Looks(bool utf8, std::string_view acsc, Colours colours, bool steadyBlink)
    : utf8_(utf8), colours_(colours), steady_(steadyBlink) {
  // The terminal's character for each VT100 letter it lists.
  std::array<char32_t, 128> terminalChar{};
  for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
    const auto letter = static_cast<unsigned char>(acsc[i]);
    const auto shown = static_cast<unsigned char>(acsc[i + 1]);
    // Only printable ASCII: a control character would move the cursor, not
    // draw, and a byte past ASCII (the PC code page of TERM=ansi) is no
    // character of a locale that is not UTF-8 and shows as garbage there.
    if (letter < 128 && shown >= 32 && shown < 127) terminalChar[letter] = shown;
  }
  for (int code = 0; code < 256; ++code) {
    Glyph& g = glyphs_[size_t(code)];
    const auto c = static_cast<uint8_t>(code);
    if (utf8) {
      const char32_t u = code == 0 ? U' ' : cp437::toUnicode(c);
      // A glyph the locale would show wide (some do so with box lines)
      // would shift the rest of the row.
      if (wcwidth(static_cast<wchar_t>(u)) == 1) {
        g = {u, false};
        continue;
      }
    }
    const StandIn s = standIn(c);
    g = {static_cast<char32_t>(s.ascii), false};
    // Only characters the terminal lists are drawn from its set; for the
    // others the stand-in's own letter is best.
    const char letter = acsLetter(s.special);
    if (letter != 0 && terminalChar[size_t(letter)] != 0) {
      g = {terminalChar[size_t(letter)], true};
      lineDrawing_ = true;
    }
  }
}

Looks::Glyph Looks::glyphBeyondAscii(char32_t codePoint) const {
  if (const std::optional<uint8_t> code = cp437::fromUnicode(codePoint)) return glyphs_[*code];
  if (utf8_ && wcwidth(static_cast<wchar_t>(codePoint)) == 1) return {codePoint, false};
  return {U'?', false};
}

Look Looks::of(const Cell& c, bool hidden) const {
  int fg = c.attr & 15;
  const int bg = (c.attr >> 4) & 7;
  Glyph g = glyphOf(c.ch);
  if ((c.attr & 0x80) != 0) {
    if (steady_) {
      fg |= 8;  // steady, and bright so that it still stands out
    } else if (hidden && blinks(c)) {
      g = {U' ', false};
    }
  }
  Look l{g.ch, g.alt, false, false, -1, -1};
  switch (colours_) {
    case Colours::Sixteen:
      l.fg = static_cast<int8_t>(terminalColour(fg));
      l.bg = static_cast<int8_t>(terminalColour(bg));
      break;
    case Colours::Eight:
      l.fg = static_cast<int8_t>(terminalColour(fg & 7));
      l.bg = static_cast<int8_t>(terminalColour(bg));
      l.bold = (fg & 8) != 0;
      break;
    case Colours::None:
      // Light letters bold, and light backgrounds (the lit key, a wrong
      // key) in reverse video; black and blue are the screen's own.
      l.bold = (fg & 8) != 0;
      l.reverse = bg >= 2;
      break;
  }
  return l;
}

StandIn standIn(uint8_t code) {
  if (code >= 179 && code <= 218) return boxStandIn(code);
  if (code >= 32 && code < 127) return {Special::None, static_cast<char>(code)};
  const char ascii = code < 32 ? kLowAscii[code] : code == 127 ? '^' : kHighAscii[code - 128];
  return {specialOf(code), ascii};
}

}  // namespace look
