// Any line of the tutor's character set as it is said: valid UTF-8 without
// a control character, no longer than the longest name of each character
// with its pauses, and a line said with its repeats counted hardly longer
// than said word by word.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "check.h"
#include "console/spoken.h"
#include "practice/speaking.h"

namespace {

bool plainText(const std::string& s) {
  if (utf8::valid(s) != s) return false;
  for (size_t i = 0; i < s.size();) {
    const auto d = utf8::decodeAt(s, i);
    if (d->codePoint < 32 || d->codePoint == 127 || utf8::isC1(d->codePoint)) return false;
    i += d->length;
  }
  return true;
}

size_t longestName() {
  size_t longest = 0;
  for (unsigned code = 0; code < 256; ++code) {
    const std::string name = speech::nameOfCode(static_cast<uint8_t>(code));
    FUZZ_CHECK(plainText(name), "code %u is said as \"%s\"", code, name.c_str());
    longest = std::max(longest, name.size());
  }
  return longest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const size_t kLongest = longestName();
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::string words = speech::wordsOf(line);
  FUZZ_CHECK(plainText(words), "said as \"%s\"", words.c_str());
  // A character's name, "capital ", and a blank or ", " around it.
  FUZZ_CHECK(words.size() <= size * (kLongest + 10), "%zu bytes said for %zu", words.size(), size);
  const std::string spoken = spokenLine(line);
  FUZZ_CHECK(plainText(spoken), "said as \"%s\"", spoken.c_str());
  // A run of three or more of a word said once with its count ("a, 3 times"
  // for "a, a, a") is at most three bytes longer, and takes seven at least.
  FUZZ_CHECK(spoken.size() <= words.size() + 3 * (words.size() / 7 + 1),
             "\"%s\" is longer than \"%s\" allows", spoken.c_str(), words.c_str());
  return 0;
}
