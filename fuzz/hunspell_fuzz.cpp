// Any bytes as a hunspell dictionary and its affix file, under a Latin, a
// German, a Russian or a Greek keyboard: every word taken is one of up to
// the count asked for, holds only small letters the keyboard types, and
// comes from a stem of the file's lines.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/charset.h"
#include "check.h"
#include "keyboard/keytable.h"
#include "keyboard/xkbcompile.h"
#include "practice/wordlist.h"

namespace {

std::string directory;
std::vector<std::string> templates;
int loaded = -1;

void removeDirectory() {
  std::error_code ec;
  std::filesystem::remove_all(directory, ec);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void useTemplate(int i) {
  if (i == loaded) return;
  resetKeyTable();
  std::istringstream in(templates[static_cast<size_t>(i)]);
  loadTemplate(in);
  loaded = i;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string data = MORVANE_SOURCE_DIR "/data/";
  templates = {readFile(data + "us.key"), readFile(data + "de.key")};
  for (const char* layout : {"xkb:ru", "xkb:gr"}) {
    std::string error;
    const auto text = layouts::templateForArgument(layout, error);
    FUZZ_CHECK(text.has_value(), "no template of %s: %s", layout, error.c_str());
    templates.push_back(*text);
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp && *tmp ? tmp : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/morvane-hunspell-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  directory = pattern;
  std::atexit(removeDirectory);
  return 0;
}

// The first byte: the keyboard and the count of words asked for; then the
// affix file up to the first NUL, the dictionary after it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  useTemplate(data[0] & 3);
  const size_t count = data[0] >> 2;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t nul = rest.find('\0');
  const std::string aff = rest.substr(0, nul);
  const std::string dic = nul == std::string::npos ? std::string() : rest.substr(nul + 1);
  writeFile(directory + "/xx_XX.aff", aff);
  writeFile(directory + "/xx_XX.dic", dic);

  const std::vector<std::string> words = wordlist::wordsOf(directory + "/xx_XX.dic", count);
  FUZZ_CHECK(words.size() <= count, "%zu words of %zu asked for", words.size(), count);
  for (const std::string& word : words) {
    FUZZ_CHECK(!word.empty() && word.size() <= dic.size(), "a word of %zu bytes", word.size());
    for (const char ch : word) {
      const char32_t c = charset::toCodePoint(static_cast<uint8_t>(ch));
      FUZZ_CHECK(charset::isLetter(c) && charset::lowerCase(c) == c,
                 "U+%04X in \"%s\" is no small letter", static_cast<unsigned>(c),
                 charset::toUtf8(word).c_str());
      const auto onKey = static_cast<int32_t>(c);
      FUZZ_CHECK(findEntry(onKey) >= 0 || findLevel(onKey).key >= 0,
                 "U+%04X is on no key of the keyboard", static_cast<unsigned>(c));
    }
  }
  return 0;
}
