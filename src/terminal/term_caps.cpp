/*
 * Turns a terminfo description into strings ready to send. load() makes the description current,
 * reads its flags and expands the fixed strings and colours at once; cursor moves stay raw until
 * cup() or move() expands and caches them. Expansion relies on terminfo's global current terminal,
 * so those two select their own description first. It also collects bytes through one global
 * pointer, so only one string can be expanded at a time.
 */
#include "terminal/term_caps.h"

#include <unistd.h>

#include <algorithm>
#include <array>

#include "base/printable.h"

// terminfo last: term.h defines a macro for every capability name.
#include <ncursesw/term.h>

namespace {

// tputs writes through a plain function: it appends to the string being made.
std::string* gPadded = nullptr;
int appendByte(int c) {
  gPadded->push_back(static_cast<char>(c));
  return c;
}

// A string as the terminal is to receive it: padding taken out by tputs.
std::string padded(const char* s) {
  if (s == nullptr) return {};
  std::string result;
  gPadded = &result;
  tputs(s, 1, appendByte);
  gPadded = nullptr;
  return result;
}

// A capability of the current description, or nullptr when it has none.
const char* rawString(const char* name) {
  char* s = tigetstr(name);
  // tigetstr answers null for an absent capability and -1 for a name that is not a string
  // capability; both become nullptr.
  return s == nullptr || s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

std::string string(const char* name) { return padded(rawString(name)); }

// Deleter of the shared description. The current terminal is unset first, or cur_term would point
// at freed memory.
void forget(term* t) {
  if (t == nullptr) return;
  if (cur_term == t) set_curterm(nullptr);
  del_curterm(t);
}

}  // namespace

TermCaps TermCaps::load(const std::string& name) {
  std::string shown = "\"";
  shown += printable(name);
  shown += '"';
  if (name.empty()) {
    throw UnusableTerminal(
        "the terminal type is not set (TERM is empty); the tutor needs a "
        "terminal that can move its cursor, such as xterm, linux or vt100");
  }
  int error = 0;
  // With an error pointer given, setupterm returns on failure instead of ending the program.
  if (setupterm(name.c_str(), STDOUT_FILENO, &error) != 0 || cur_term == nullptr) {
    throw UnusableTerminal("the terminal type " + shown +
                           " is not known here (no terminfo description); the tutor needs a "
                           "terminal that can move its cursor, such as xterm, linux or vt100");
  }
  TermCaps caps;
  // From here the description is owned, so a later throw frees it, and copies of the caps share
  // it.
  caps.description_ = std::shared_ptr<term>(cur_term, forget);
  caps.name = name;
  caps.rawCup_ = rawString("cup") != nullptr ? rawString("cup") : "";
  if (caps.rawCup_.empty() || tigetflag("hc") > 0) {
    throw UnusableTerminal("the terminal type " + shown +
                           " cannot move its cursor to a place on the screen, which the tutor "
                           "needs; run it in a terminal such as xterm, linux or vt100");
  }
  caps.autoMargin = tigetflag("am") > 0;
  caps.eatNewline = tigetflag("xenl") > 0;
  // A missing number comes back negative and is stored as 0.
  caps.colours = std::max(tigetnum("colors"), 0);

  caps.sgr0 = string("sgr0");
  caps.bold = string("bold");
  caps.reverse = string("rev");
  caps.smacs = string("smacs");
  caps.rmacs = string("rmacs");
  caps.enacs = string("enacs");
  // A table of character pairs, not something to send, so it skips tputs.
  if (const char* a = rawString("acsc"); a != nullptr) caps.acsc = a;
  caps.smcup = string("smcup");
  caps.rmcup = string("rmcup");
  caps.civis = string("civis");
  caps.cnorm = string("cnorm");
  caps.clear = string("clear");
  caps.bel = string("bel");
  caps.cr = string("cr");
  caps.cub1 = string("cub1");
  caps.cud1 = string("cud1");
  caps.smam = string("smam");
  caps.rmam = string("rmam");
  caps.ich1 = string("ich1");

  // Same order as the Move enum, which indexes raw_ and moveMemo_.
  static constexpr std::array<const char*, kMoves> kNames = {"hpa", "vpa", "cuf", "cub",
                                                             "cud", "cuu", "ich"};
  for (const char* n : kNames) {
    const char* s = rawString(n);
    caps.raw_.emplace_back(s != nullptr ? s : "");
  }
  caps.moveMemo_.resize(kMoves);

  // setaf/setab number colours the ANSI way; setf/setb, of older terminals,
  // the PC way (blue 1, red 4).
  caps.foreground.resize(16);
  caps.background.resize(16);
  const char* setaf = rawString("setaf");
  const char* setab = rawString("setab");
  const bool ansi = setaf != nullptr && setab != nullptr;
  const char* setf = ansi ? setaf : rawString("setf");
  const char* setb = ansi ? setab : rawString("setb");
  const int count = std::min(caps.colours, 16);
  if (setf != nullptr && setb != nullptr) {
    static constexpr std::array<int, 8> kPcOf = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int i = 0; i < count; ++i) {
      // PC order swaps the red and blue bits and keeps the bright bit: colour 1 becomes 4, colour
      // 9 becomes 4 + 8 = 12.
      const int n = ansi ? i : kPcOf[size_t(i & 7)] + (i & 8);
      caps.foreground[size_t(i)] = padded(tiparm(setf, n));
      caps.background[size_t(i)] = padded(tiparm(setb, n));
    }
  }
  return caps;
}

const std::string& TermCaps::cup(int x, int y) const {
  // Row and column share one key, distinct while x stays within 0 to 2^20 - 1: x 5, y 2 gives
  // 2097157.
  std::string& s = cupMemo_[(int64_t{y} << 20) + x];
  if (s.empty()) {
    set_curterm(description_.get());
    s = padded(tiparm(rawCup_.c_str(), y, x));
  }
  return s;
}

const std::string& TermCaps::move(Move m, int n) const {
  static const std::string kNone;
  if (raw_[m].empty() || n < 0) return kNone;
  std::vector<std::string>& memo = moveMemo_[m];
  // Slot n holds the string for count n, so n = 5 needs six slots. Growing may move the strings,
  // so a reference returned earlier for the same move must not be kept across calls.
  if (static_cast<size_t>(n) >= memo.size()) memo.resize(size_t(n) + 1);
  std::string& s = memo[size_t(n)];
  if (s.empty()) {
    set_curterm(description_.get());
    s = padded(tiparm(raw_[m].c_str(), n));
  }
  return s;
}
