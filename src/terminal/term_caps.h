#pragma once
// What a terminal can do, read from its terminfo description: the strings
// that move the cursor, set colours and attributes, switch to line drawing,
// and the flags that say how its right margin and its erase behave. Every
// string is passed through tputs once, so padding marks ($<5>) are taken as
// padding and never reach the screen. Nothing here writes to the terminal,
// so a description is read for any terminal type, with or without one.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

struct term;  // terminfo's own description (TERMINAL)

// A terminal type that the tutor cannot draw on: unknown, or without cursor
// addressing. The message names the type (made printable) and what is needed.
struct UnusableTerminal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TermCaps {
 public:
  // Reads the description of terminal type `name` (TERM). Throws
  // UnusableTerminal when there is none or it cannot address the cursor.
  static TermCaps load(const std::string& name);

  std::string name;

  // Flags and numbers.
  bool autoMargin = false;  // am: writing the last column moves on
  bool eatNewline = false;  // xenl: ... only at the next character
  int colours = 0;          // colors: 0 where there are none

  // Plain strings, empty where the terminal lacks them.
  std::string sgr0, bold, reverse;
  std::string smacs, rmacs, enacs, acsc;
  std::string smcup, rmcup, civis, cnorm;
  std::string clear, bel, cr, cub1, cud1;
  std::string smam, rmam, ich1;

  // Colour strings for the terminal's colours 0..15 (ANSI order), from
  // setaf/setab, or from setf/setb (PC order) where only those exist; empty
  // where the terminal has no such colour.
  std::vector<std::string> foreground, background;

  // Parametrised strings: computed on first use and kept. Empty where the
  // terminal lacks them (cup never is).
  const std::string& cup(int x, int y) const;  // 0-based column and row
  enum Move { kHpa, kVpa, kCuf, kCub, kCud, kCuu, kIch, kMoves };
  const std::string& move(Move m, int n) const;

 private:
  std::shared_ptr<term> description_;
  std::vector<std::string> raw_;  // the parametrised strings, unexpanded
  std::string rawCup_;
  mutable std::unordered_map<int64_t, std::string> cupMemo_;
  mutable std::vector<std::vector<std::string>> moveMemo_;
};
