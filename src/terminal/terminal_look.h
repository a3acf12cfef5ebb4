#pragma once
// How the terminal backend shows a cell: the PC colour numbers as the
// terminal numbers them (16 colours, 8 with bright through bold, or none at
// all, where reverse video and bold stand in), and the glyph of every CP437
// code: its Unicode character under UTF-8, else the terminal's own
// line-drawing character or a plain ASCII letter. Free of any terminal
// library, so it is tested on its own.

#include <array>
#include <cstdint>
#include <string_view>

#include "console/screen.h"

namespace look {

// The terminal's number (ANSI order, 8..15 bright) for a PC colour 0..15:
// PC blue 1 is the terminal's blue 4, PC brown 6 its dark yellow 3.
int terminalColour(int pcColour);

// The terminal's line-drawing characters (and the few other symbols of its
// alternate character set) that stand in for CP437 glyphs. Double lines
// become the single ones.
enum class Special : uint8_t {
  None,
  VLine,
  HLine,
  ULCorner,
  URCorner,
  LLCorner,
  LRCorner,
  LTee,  // ├
  RTee,  // ┤
  TTee,  // ┬
  BTee,  // ┴
  Plus,
  Board,
  Block,
  Bullet,
  Degree,
  PlusMinus,
  LessEqual,
  GreaterEqual,
  Pi,
  Sterling,
  Diamond,
  UpArrow,
  DownArrow,
  LeftArrow,
  RightArrow,
};

struct StandIn {
  Special special;  // shown when the terminal has it
  char ascii;       // shown otherwise: always printable ASCII
};

// The stand-in for a CP437 code; printable ASCII stands for itself.
StandIn standIn(uint8_t code);

// The letter that names a line-drawing character in a terminal's acsc (the
// VT100's own), or 0.
char acsLetter(Special s);

enum class Colours : uint8_t { None, Eight, Sixteen };

// What one cell shows on the terminal. A blinking cell in its visible half
// looks just like the same cell without the blink, so moving a lit finger
// while it shows costs nothing.
struct Look {
  char32_t ch = 0;   // 0: not known. Under line drawing, the terminal's byte.
  bool alt = false;  // from the terminal's line-drawing set
  bool bold = false;
  bool reverse = false;
  int8_t fg = -1;  // the terminal's colour, -1 where colours are not used
  int8_t bg = -1;
  bool operator==(const Look&) const = default;
};

// The looks of every cell on one terminal: decided once from the locale,
// the terminal's line-drawing set and its colours.
class Looks {
 public:
  // utf8: the locale's character set is UTF-8 (glyphs as Unicode where the
  // locale shows them one column wide). acsc: the terminal's pairs of VT100
  // letter and its own character (empty where it has no line drawing).
  // steadyBlink: blinking cells shown steady and bright.
  Looks(bool utf8, std::string_view acsc, Colours colours, bool steadyBlink);

  Look of(const Cell& c, bool hidden) const;
  // Whether the cell changes between the halves of the blink. A blank with
  // the blink bit (a screen cleared while a blinking colour was in force)
  // looks the same in both, so it gives the blinker no work.
  // (Asked of every cell at every frame, so kept inline.)
  bool blinks(const Cell& c) const {
    if ((c.attr & 0x80) == 0 || steady_) return false;
    const char32_t ch = glyphOf(c.ch).ch;
    return ch != U' ' && ch != U'\u00A0';
  }

  bool utf8() const { return utf8_; }
  Colours colours() const { return colours_; }
  bool usesLineDrawing() const { return lineDrawing_; }

 private:
  struct Glyph {
    char32_t ch = U' ';
    bool alt = false;
  };
  // A character of code page 437 as its glyph there (line drawing, stand-in);
  // any other as itself where the locale shows it one column wide, else ?.
  Glyph glyphOf(char32_t codePoint) const {
    if (codePoint < 128) return glyphs_[codePoint];
    return glyphBeyondAscii(codePoint);
  }
  Glyph glyphBeyondAscii(char32_t codePoint) const;
  std::array<Glyph, 256> glyphs_{};
  bool utf8_;
  Colours colours_;
  bool steady_;
  bool lineDrawing_ = false;
};

}  // namespace look
