#pragma once
// Names of the system's keyboard layouts as a person gives them for a
// template ("xkb:de(neo)", "system"), and the layout this machine is set to.

#include <optional>
#include <string>
#include <string_view>

namespace layouts {

struct LayoutName {
  std::string layout;   // "de"
  std::string variant;  // "neo", or empty
  // As --list-layouts writes it and --make-template takes it: "de(neo)".
  std::string text() const;
  bool operator==(const LayoutName&) const = default;
};

// "de", "de(neo)", with or without the "xkb:" prefix; nothing for text that
// is no layout name (empty, stray brackets, characters XKB names never use).
std::optional<LayoutName> parseName(std::string_view text);

// True for a template argument that names a layout rather than a file:
// "system" or "xkb:...". A file of that name wins; the caller looks first.
bool namesLayout(std::string_view templateArgument);

// The layout this machine is set to: XKB_DEFAULT_LAYOUT and
// XKB_DEFAULT_VARIANT, else XKBLAYOUT and XKBVARIANT of keyboardFile (shell
// syntax, the first of a comma list; only a plain file of at most 64 KB is
// read), else "us".
LayoutName systemLayout(const std::string& keyboardFile = "/etc/default/keyboard");

// The layout a template argument names: "system" as systemLayout gives it,
// else as parseName reads it.
std::optional<LayoutName> layoutOfArgument(std::string_view templateArgument);

}  // namespace layouts
