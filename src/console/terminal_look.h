#pragma once
// How the terminal backend shows a cell when the terminal cannot show the
// console's own glyphs and colours: the PC colour numbers as the terminal
// numbers them, and for terminals without UTF-8 a line-drawing character or
// a plain ASCII letter for every CP437 code. Free of curses, so it is tested
// on its own.

#include <cstdint>

namespace terminal_look {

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

}  // namespace terminal_look
