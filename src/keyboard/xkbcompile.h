#pragma once
// Keyboard templates made from the layouts of the system's XKB data (the
// data every Linux desktop and console uses), compiled with libxkbcommon
// offline, with no display.
//
// A template from a layout has the four rows of a PC keyboard: TLDE and
// AE01..AE12 (digits), AD01..AD12 (top), AC01..AC11 (home), AB01..AB10
// (bottom). An ISO keyboard's extra keys, LSGT left of AB01 and BKSL right of
// AC11, join the rows when the layout gives LSGT a character of its own;
// otherwise BKSL ends the top row, as on a US keyboard. Levels 1 and 2 of a
// key are its two legends, levels 3 and 4 its AltGr characters; fingers and
// colours come from the position, as in us.key. A dead key gives no
// character, so a character reached only through one is not in the template.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard/xkbnames.h"

namespace layouts {

// A key of a template made from a layout.
struct LayoutKey {
  std::string position;  // "AC01"
  char32_t levels[4]{};  // the characters of levels 1..4, 0 for none
  int finger = 0;
  bool twoCells = false;  // the second legend is not the capital of the first
};

struct LayoutTemplate {
  LayoutName name;
  std::vector<LayoutKey> rows[4];
  int rowIndent[4]{};
  bool levelThreeElsewhere = false;  // level 3 not on AltGr (Neo)
};

// Compiles the layout; nothing, with why in error, when the XKB data has no
// such layout or it gives no character on the four rows.
std::optional<LayoutTemplate> compileLayout(const LayoutName& name, std::string& error);

// The template in the .key format: rows, colours, finger colours, and the
// AltGr levels after them. Characters beyond ASCII are written U+XXXX.
std::string templateText(const LayoutTemplate& layout);

// The template text of a template argument that names a layout ("system",
// "xkb:de(neo)"): compiled once and kept for the rest of the run, so the
// check before the terminal is set up and the load after it share one
// compilation. Nothing, with why in error, when it cannot be made.
std::optional<std::string> templateForArgument(std::string_view templateArgument,
                                               std::string& error);

// The characters the layout gives only through a dead key (a dead key then
// a key, or two dead keys then a key, by the system's compose table for
// UTF-8): none of them is on the template, so none is practised. Nothing
// when the layout does not compile.
std::optional<std::u32string> deadKeyOnlyCharacters(const LayoutName& name);

}  // namespace layouts
