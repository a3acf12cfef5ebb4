// Any text as a layout name: a name taken holds only what XKB's own names
// hold (no path out of its data), and writing it out reads back as the same
// name, with and without the prefix.

#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "keyboard/xkbnames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto name = layouts::parseName(text);
  if (!name) return 0;
  const std::string written = name->text();
  FUZZ_CHECK(!name->layout.empty(), "\"%s\" gives an empty layout", std::string(text).c_str());
  for (const std::string* part : {&name->layout, &name->variant}) {
    FUZZ_CHECK(part->find('/') == std::string::npos && part->find("..") == std::string::npos &&
                   part->find('\0') == std::string::npos,
               "\"%s\" leads out of the data", written.c_str());
  }
  const auto again = layouts::parseName(written);
  FUZZ_CHECK(again && *again == *name, "\"%s\" does not read back", written.c_str());
  const auto prefixed = layouts::parseName("xkb:" + written);
  FUZZ_CHECK(prefixed && *prefixed == *name, "\"xkb:%s\" does not read back", written.c_str());
  return 0;
}
