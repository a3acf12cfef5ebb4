#pragma once
// Reading UTF-8 byte by byte, for texts that come from outside (sample
// files, file names, a database) and may not be well-formed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace utf8 {

// The code point of the UTF-8 sequence at text[i], and its length; nothing
// when the bytes there are not well-formed UTF-8 (overlong forms, surrogates
// and values past U+10FFFF included). incomplete tells that the sequence
// runs past the end of the text.
struct Decoded {
  char32_t codePoint = 0;
  size_t length = 0;
  bool incomplete = false;
};
std::optional<Decoded> decodeAt(std::string_view text, size_t i);

// The text with every byte that does not belong to a well-formed sequence
// replaced by U+FFFD.
std::string valid(std::string_view text);

// The C1 control characters (U+0080..U+009F): some terminals act on them
// as on ESC sequences.
inline bool isC1(char32_t codePoint) { return codePoint >= 0x80 && codePoint <= 0x9F; }

}  // namespace utf8
