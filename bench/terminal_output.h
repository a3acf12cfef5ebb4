#pragma once
// Reading what a program wrote to its terminal: the text a person would see
// in it (escape sequences left out), whether it cleared the whole screen,
// and when a burst of output ended.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pty_child.h"

namespace bench {

// The printable text of terminal output: escape and control sequences are
// dropped, UTF-8 is kept.
std::string visibleText(std::string_view bytes);

// Whether text shows in the output: as it stands, or with the blanks left
// out (a terminal library may move the cursor over blanks it need not write).
bool showsText(std::string_view bytes, std::string_view text);

// Whether the output erases the whole display (ED, CSI ... J), which is how
// a terminal library starts a full redraw.
bool erasesDisplay(std::string_view bytes);

// The answer to one key: the chunks taken between the key and the next one.
struct Answer {
  int64_t firstNs = -1;     // first byte after the key, -1 when none came
  int64_t burstEndNs = -1;  // last byte before the first pause of quietNs
  int64_t lastNs = -1;      // last byte of all
  size_t burstBytes = 0;
  size_t bytes = 0;
  std::string_view text;  // all bytes of the answer
};

Answer answerOf(const std::string& output, const std::vector<Chunk>& chunks, size_t begin,
                size_t end, int64_t quietNs);

// The start times of the bursts among chunks, a burst ending at a pause of
// at least quietNs.
std::vector<int64_t> burstStarts(const std::vector<Chunk>& chunks, size_t begin, size_t end,
                                 int64_t quietNs);

}  // namespace bench
