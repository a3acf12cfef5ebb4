/*
 * Passes visible ASCII and well-formed UTF-8 through, and writes as escapes the bytes that a
 * terminal could act on.
 */
#include "base/printable.h"

#include "base/utf8.h"

namespace {

void appendEscape(std::string& out, unsigned char c) {
  switch (c) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\v':
      out += "\\v";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      out += '\\';
      // The digits take the top two bits, then three and three: 27 gives 0, 3, 3, written \033.
      out += static_cast<char>('0' + ((c >> 6) & 7));
      out += static_cast<char>('0' + ((c >> 3) & 7));
      out += static_cast<char>('0' + (c & 7));
  }
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c >= 32 && c != 127) {
        out += static_cast<char>(c);
      } else {
        appendEscape(out, c);
      }
      ++i;
      continue;
    }
    const auto d = utf8::decodeAt(text, i);
    if (d && !d->incomplete) {
      const std::string_view bytes = text.substr(i, d->length);
      if (utf8::isC1(d->codePoint)) {
        // U+009B is held as the bytes C2 9B and comes out as \302\233.
        for (const char b : bytes) appendEscape(out, static_cast<unsigned char>(b));
      } else {
        out += bytes;
      }
      i += d->length;
      continue;
    }
    // A stray byte of 0x80..0x9F is a C1 control to a terminal in 8-bit mode.
    if (c <= 0x9F) {
      appendEscape(out, c);
    } else {
      out += static_cast<char>(c);
    }
    // Only one byte is passed over, so a whole character right after a stray byte is still decoded
    // as one.
    ++i;
  }
  return out;
}
