#pragma once
// The frame writer: the bytes that make a terminal show the screen model,
// from the terminal's description, what it shows now, the new screen and
// the half of the blink. It does no input or output, so a test runs it for
// any terminal type without a terminal.
//
// The first frame, a frame after a resize or a resume, and one after a frame
// that was cut short are written whole; after that only the cells whose look
// changed, with the shortest cursor moves, and attributes and colours only
// where they change.

#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "terminal/term_caps.h"
#include "terminal/terminal_look.h"

// What the writer knows the terminal shows, kept from frame to frame.
struct TerminalView {
  int cols = Screen::kWidth;  // the terminal's size
  int rows = Screen::kHeight;
  int originX = 0;  // where the screen's cell (1, 1) stands, 0-based
  int originY = 0;
  // Whether `cells` hold what the terminal shows; if not, the next frame is
  // written whole.
  bool valid = false;
  std::vector<look::Look> cells;  // the screen's 80 x 25 as written
  // The cells of the screen written last (its cursor and pen are not
  // kept), and in which half of the blink.
  Screen screen;
  bool hidden = false;
  int penX = -1;  // where the terminal's cursor is; -1: not known
  int penY = -1;
  bool penKnown = false;  // whether `pen` holds the attributes in force
  look::Look pen;
  int altCharset = -1;  // the line-drawing set: 1 on, 0 off, -1 not known
  int cursorShown = -1;

  // A terminal of this size: the screen centred where it fits; the next
  // frame is written whole.
  void setSize(int columns, int lines);
  bool fits() const { return cols >= Screen::kWidth && rows >= Screen::kHeight; }
  // Nothing is known any more (a resume, a frame cut short).
  void forget();
};

namespace framewriter {

// Appends the bytes that make the terminal show `screen`, its blinking
// cells in the hidden half when `hidden`, and notes what it then shows.
void frame(const TermCaps& caps, const look::Looks& looks, TerminalView& view, const Screen& screen,
           bool hidden, std::string& out);

// The notice on a terminal too small for the screen: the text (paragraphs
// split by '\n') broken into lines that fit, centred, the cursor hidden.
void notice(const TermCaps& caps, TerminalView& view, std::string_view text, std::string& out);

// Plain attributes, the normal character set and the cursor shown: how the
// terminal is left for whoever writes to it next.
void plain(const TermCaps& caps, TerminalView& view, std::string& out);

}  // namespace framewriter
