#pragma once
// How many bytes a lean terminal encoder would need to bring a terminal from
// one screen to the next: cursor moves by the shortest sequence, one SGR
// with only the parts that change, the glyph in UTF-8, and no reset after
// the frame; blinking left to the terminal (SGR 5). The changed cells go row
// by row, or colour by colour and column by column (which suits the upright
// finger bars), whichever is shorter. A yardstick for the real backend's
// bytes per changed cell, not a backend.

#include "console/screen.h"

namespace bench {

class leanEncoder {
 public:
  // Bytes to show next on a terminal that shows the frame seen before
  // (nothing at first: the first frame only sets the state).
  long bytesFor(const Screen& next);

  struct State {
    int x = 1, y = 1;                  // terminal cursor; x < 0 after writing the last column
    int fg = -1, bg = -1, blink = -1;  // -1: not known yet
  };

 private:
  bool started_ = false;
  Screen shown_;
  State state_;
};

}  // namespace bench
