#pragma once
// The layouts the system's XKB registry (rules/evdev.xml) lists, with their
// descriptions and languages.

#include <string>
#include <vector>

#include "keyboard/xkbnames.h"

namespace layouts {

// A layout or variant of the XKB registry.
struct RegistryEntry {
  LayoutName name;
  std::string description;             // "German (Neo 2)"
  std::vector<std::string> languages;  // ISO 639 codes, from the variant or its layout
};

// Every layout and variant the registry lists, in its order; empty when it
// cannot be read. Read once a run.
const std::vector<RegistryEntry>& registry();

// Whether a template may be made of the layout: the registry lists it, or,
// where the registry cannot be read, the name is one layout (XKB would read
// "us+de" as two put together, which no list offers).
bool offered(const LayoutName& name);

}  // namespace layouts
