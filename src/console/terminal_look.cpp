/*
 * Maps PC colour numbers and CP437 codes to what a limited terminal can show, using constant
 * tables and no state. standIn picks the path: box-drawing codes go to boxStandIn, printable ASCII
 * passes through unchanged, and the remaining codes pair a letter from the string tables with the
 * symbol specialOf gives.
 */
#include "console/terminal_look.h"

#include <array>
#include <string_view>

namespace terminal_look {
namespace {

// ASCII letters for the glyphs of codes 0..31 and 128..255. The box-drawing
// codes 179..218 are filled from their shapes instead.
constexpr std::string_view kLowAscii = " @@****o#o#oo&&*><|!PS_|^v><L-^v";
// Indexed by code - 128. The bars for 179..218 are never read, but they keep 219 and later at the
// right index.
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
// Indexed by code - 179, each value a sum of the bits above: 180 holds 7 = 1 + 2 + 4, so
// boxStandIn makes it a right tee.
constexpr std::array<uint8_t, 40> kBoxWays = {
    3,  7, 7,  7,  6,  6,  7,  3,  6,  5,  5,  5,  6, 9, 13, 14, 11, 12, 15, 11,  // 179
    11, 9, 10, 13, 14, 11, 12, 15, 13, 13, 14, 14, 9, 9, 10, 10, 15, 15, 5,  10,  // 199
};

// The code must be 179..218, which standIn checks first; another code would index outside the
// table.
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
  // Only the low three bits are renumbered and the bright bit is added back: 9 gives kAnsi[1] + 8
  // = 12.
  return kAnsi[pcColour & 7] + (pcColour & 8);
}

StandIn standIn(uint8_t code) {
  if (code >= 179 && code <= 218) return boxStandIn(code);
  if (code >= 32 && code < 127) return {Special::None, static_cast<char>(code)};
  // 127 needs its own case because neither table covers it: code - 128 would be -1.
  const char ascii = code < 32 ? kLowAscii[code] : code == 127 ? '^' : kHighAscii[code - 128];
  return {specialOf(code), ascii};
}

}  // namespace terminal_look
