// Any text as the class of --class: taken as it is when it is 1 to 64 bytes
// without control characters, refused otherwise with a message that shows
// it escaped (no control character but its line ends reaches the terminal).

#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "shell/program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  // An argument reaches the program as a C string.
  if (name.find('\0') != std::string::npos) return 0;
  const CommandLine cl = parseCommandLine({"--server", "dbname=lab", "--class", name});
  bool plain = !name.empty() && name.size() <= 64;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32 || c == 127) plain = false;
  }
  if (plain) {
    FUZZ_CHECK(cl.action != CommandLine::Error && cl.server.className == name,
               "\"%s\" was not taken: %s", name.c_str(), cl.error.c_str());
    return 0;
  }
  FUZZ_CHECK(cl.action == CommandLine::Error, "a class of %zu bytes was taken", size);
  for (const char ch : cl.error) {
    const auto c = static_cast<unsigned char>(ch);
    FUZZ_CHECK((c >= 32 && c != 127) || c == '\n', "the message holds control character %u", c);
  }
  return 0;
}
