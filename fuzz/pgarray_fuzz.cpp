// Any text as an integer array's text form: the reading ends and takes
// each signed whole number in it (saturated at the ends of long long), as a
// reading of its own gives; and any numbers written as an array read back
// as they were.

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "classroom/pgclient.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::vector<long long> numbersIn(const std::string& text) {
  std::vector<long long> out;
  for (size_t i = 0; i < text.size();) {
    const bool negative = text[i] == '-' && i + 1 < text.size() && isDigit(text[i + 1]);
    if (!negative && !isDigit(text[i])) {
      ++i;
      continue;
    }
    if (negative) ++i;
    // Accumulated towards the sign's end, so that LLONG_MIN is reached too.
    long long value = 0;
    bool saturated = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
      const int d = text[i] - '0';
      if (saturated) continue;
      if (negative ? value < (LLONG_MIN + d) / 10 : value > (LLONG_MAX - d) / 10) {
        saturated = true;
        value = negative ? LLONG_MIN : LLONG_MAX;
        continue;
      }
      value = value * 10 + (negative ? -d : d);
    }
    out.push_back(value);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The text ends at a NUL, as the server's text does.
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  const std::vector<long long> read = stats::pgParseNumberArray(text);
  const std::vector<long long> want = numbersIn(text);
  FUZZ_CHECK(read == want, "%zu numbers read from \"%s\", %zu in it", read.size(), text.c_str(),
             want.size());

  std::vector<long long> numbers(size / sizeof(long long));
  if (!numbers.empty()) std::memcpy(numbers.data(), data, numbers.size() * sizeof(long long));
  const std::string array = stats::pgNumberArray(numbers);
  FUZZ_CHECK(stats::pgParseNumberArray(array) == numbers, "\"%s\" reads back otherwise",
             array.c_str());
  return 0;
}
