#pragma once
// Names and values written to standard error or standard output as plain
// text: a control character or a byte that is not text could retitle the
// window or recolour the shell, so each is shown as an escape (\033, \a, ...).

#include <string>
#include <string_view>

// The text with every control character written as a C escape: \a \b \t \n
// \v \f \r by letter, the rest as three octal digits (\033). Control
// characters are 0..31 and 127, the C1 characters U+0080..U+009F (each of
// their two UTF-8 bytes escaped) and a byte of 0x80..0x9F that belongs to no
// UTF-8 character. A backslash is kept as it is, and so are other bytes of
// 128..255 (UTF-8 names, or names in an 8-bit character set).
std::string printable(std::string_view text);
