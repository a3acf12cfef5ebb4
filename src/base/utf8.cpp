/*
 * Decodes one sequence at a time, taking its length from the lead byte, and rebuilds a text from
 * the sequences that decode.
 */
#include "base/utf8.h"

#include <cstdint>

namespace utf8 {

// i must be below text.size(), as the lead byte is read unchecked.
std::optional<Decoded> decodeAt(std::string_view text, size_t i) {
  const auto lead = static_cast<uint8_t>(text[i]);
  if (lead < 0x80) return Decoded{lead, 1};
  size_t length = 0;
  char32_t cp = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  for (size_t k = 1; k < length; ++k) {
    // The bytes so far were right, so the character is cut short rather than wrong: E2 82 at the
    // end gives length 3, incomplete.
    if (i + k >= text.size()) return Decoded{0, length, true};
    const auto next = static_cast<uint8_t>(text[i + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  // E0 80 80 passes the byte checks but yields 0, below 0x800: overlong.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return Decoded{cp, length};
}

std::string valid(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto d = decodeAt(text, i);
    if (d && !d->incomplete) {
      out.append(text.substr(i, d->length));
      i += d->length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

}  // namespace utf8
