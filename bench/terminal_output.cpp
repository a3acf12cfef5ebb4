/*
 * Turns a terminal program's raw bytes and the arrival times of its chunks into facts a benchmark
 * can use. The text functions scan the bytes once, without modelling a screen, so cursor moves
 * leave no gap in the text found. The timing functions work on a half-open range of chunks, begin
 * to end, and take a chunk's bytes to run from the previous chunk's end offset to its own.
 */
#include "terminal_output.h"

#include <algorithm>

namespace bench {

std::string visibleText(std::string_view b) {
  std::string out;
  size_t i = 0;
  while (i < b.size()) {
    const auto c = static_cast<unsigned char>(b[i]);
    // An ESC as the very last byte has no kind to read and is dropped below as a control byte.
    if (c == 0x1b && i + 1 < b.size()) {
      const char kind = b[i + 1];
      i += 2;
      if (kind == '[') {
        // CSI: parameters and intermediates, then one final byte 0x40..0x7e.
        while (i < b.size() && (static_cast<unsigned char>(b[i]) < 0x40 ||
                                static_cast<unsigned char>(b[i]) > 0x7e)) {
          ++i;
        }
        ++i;
      } else if (kind == ']' || kind == 'P' || kind == '_' || kind == '^') {
        // A string sequence, ended by BEL or ST (ESC \).
        while (i < b.size() && b[i] != '\a' &&
               !(b[i] == 0x1b && i + 1 < b.size() && b[i + 1] == '\\'))
          ++i;
        // BEL is one byte, ST two; an unfinished string puts i past the end, which stops the outer
        // loop.
        i += (i < b.size() && b[i] == '\a') ? 1u : 2u;
      } else if (kind == '(' || kind == ')' || kind == '*' || kind == '+' || kind == '#') {
        ++i;  // a character set or line size: one more byte
      }
      continue;
    }
    if (c < 0x20 || c == 0x7f) {
      ++i;
      continue;
    }
    out.push_back(b[i]);
    ++i;
  }
  return out;
}

bool showsText(std::string_view bytes, std::string_view text) {
  const std::string seen = visibleText(bytes);
  if (seen.find(text) != std::string::npos) return true;
  auto noBlanks = [](std::string_view s) {
    std::string t;
    for (char c : s)
      if (c != ' ') t.push_back(c);
    return t;
  };
  // "Main Menu" is thus found even when the output holds "MainMenu" with a cursor move between.
  return noBlanks(seen).find(noBlanks(text)) != std::string::npos;
}

bool erasesDisplay(std::string_view b) {
  for (size_t i = 0; i + 1 < b.size(); ++i) {
    if (b[i] != 0x1b || b[i + 1] != '[') continue;
    size_t j = i + 2;
    while (j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';' || b[j] == '?')) ++j;
    if (j < b.size() && b[j] == 'J') return true;
  }
  return false;
}

Answer answerOf(const std::string& output, const std::vector<Chunk>& chunks, size_t begin,
                size_t end, int64_t quietNs) {
  Answer a;
  if (begin >= end) return a;
  const size_t from = begin == 0 ? 0 : chunks[begin - 1].end;
  a.firstNs = chunks[begin].atNs;
  a.burstEndNs = a.firstNs;
  a.burstBytes = chunks[begin].end - from;
  bool inBurst = true;
  for (size_t i = begin + 1; i < end; ++i) {
    // Once cleared it stays cleared: with chunks at 0, 1 and 9 ms and a quiet time of 5 ms, the
    // burst ends at 1 ms.
    if (inBurst && chunks[i].atNs - chunks[i - 1].atNs >= quietNs) inBurst = false;
    if (inBurst) {
      a.burstEndNs = chunks[i].atNs;
      a.burstBytes = chunks[i].end - from;
    }
  }
  a.lastNs = chunks[end - 1].atNs;
  a.bytes = chunks[end - 1].end - from;
  // A view into output, valid only while that string lives unchanged.
  a.text = std::string_view(output).substr(from, a.bytes);
  return a;
}

std::vector<int64_t> burstStarts(const std::vector<Chunk>& chunks, size_t begin, size_t end,
                                 int64_t quietNs) {
  std::vector<int64_t> starts;
  for (size_t i = begin; i < end; ++i) {
    // Testing i == begin first keeps chunks[i - 1] from being read at index 0.
    if (i == begin || chunks[i].atNs - chunks[i - 1].atNs >= quietNs)
      starts.push_back(chunks[i].atNs);
  }
  return starts;
}

}  // namespace bench
