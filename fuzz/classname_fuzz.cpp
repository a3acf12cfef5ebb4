// Any text as the class of --class. A name taken is well-formed UTF-8 of 1
// to 64 characters with no control character and no blank at either end;
// every such name of printable ASCII is taken as it is; a name refused gets
// a message that shows it escaped (no control character but its line ends
// reaches the terminal).

#include <cstdint>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "check.h"
#include "shell/program.h"

namespace {

size_t charactersOf(const std::string& text) {
  size_t count = 0;
  for (const char ch : text)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  // An argument reaches the program as a C string.
  if (name.find('\0') != std::string::npos) return 0;
  const CommandLine cl = parseCommandLine({"--server", "dbname=lab", "--class", name});
  bool asciiPlain = !name.empty() && name.size() <= 64 && name.front() != ' ' && name.back() != ' ';
  bool controls = false;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32 || c == 127) controls = true;
    if (c < 32 || c >= 127) asciiPlain = false;
  }
  if (cl.action != CommandLine::Error) {
    FUZZ_CHECK(cl.server.className == name, "\"%s\" was taken as another name", name.c_str());
    FUZZ_CHECK(utf8::valid(name) == name, "a class of %zu bytes not UTF-8 was taken", size);
    FUZZ_CHECK(!controls, "a class with a control character was taken");
    FUZZ_CHECK(name.front() != ' ' && name.back() != ' ', "a class with an outer blank was taken");
    const size_t characters = charactersOf(name);
    FUZZ_CHECK(characters >= 1 && characters <= 64, "a class of %zu characters was taken",
               characters);
    return 0;
  }
  FUZZ_CHECK(!asciiPlain, "\"%s\" was not taken: %s", name.c_str(), cl.error.c_str());
  for (const char ch : cl.error) {
    const auto c = static_cast<unsigned char>(ch);
    FUZZ_CHECK((c >= 32 && c != 127) || c == '\n', "the message holds control character %u", c);
  }
  return 0;
}
