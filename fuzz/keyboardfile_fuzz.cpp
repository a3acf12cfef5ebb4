// Any bytes as /etc/default/keyboard: the layout read is one name (the
// first of a list, never empty: "us" when the file gives none) and so is
// the variant, each a single word of the file's text.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "check.h"
#include "keyboard/xkbnames.h"

namespace {

std::string directory;
std::string path;

void removeDirectory() {
  std::error_code ec;
  std::filesystem::remove_all(directory, ec);
}

bool oneWord(const std::string& s) {
  for (const char c : s)
    if (c == ',' || c == '\n') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The file is read only where the environment names no layout.
  unsetenv("XKB_DEFAULT_LAYOUT");
  unsetenv("XKB_DEFAULT_VARIANT");
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp && *tmp ? tmp : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/morvane-keyboard-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  directory = pattern;
  path = directory + "/keyboard";
  std::atexit(removeDirectory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const layouts::LayoutName name = layouts::systemLayout(path);
  FUZZ_CHECK(!name.layout.empty(), "no layout");
  FUZZ_CHECK(oneWord(name.layout) && oneWord(name.variant), "\"%s\" is more than one name",
             name.text().c_str());
  FUZZ_CHECK(name.layout.size() + name.variant.size() <= size || name.layout == "us",
             "\"%s\" is longer than the file", name.text().c_str());
  return 0;
}
