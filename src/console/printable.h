#pragma once
// Names and values written to standard error or standard output as plain
// text: a control character or a byte that is not text could retitle the
// window or recolour the shell, so each is shown as an escape (\033, \a, ...).

#include <string>
#include <string_view>

// The text with every control character (0..31, 127) written as a C escape:
// \a \b \t \n \v \f \r by letter, the rest as three octal digits (\033).
// A backslash is kept as it is; bytes 128..255 are kept (UTF-8 names).
std::string printable(std::string_view text);
