#pragma once
// Practised lines for tests, made as the tutor makes them: a sample and the
// keys struck against it, one strike a character.

#include <optional>
#include <string>
#include <string_view>

#include "base/checked.h"
#include "base/utf8.h"
#include "stats/stats.h"

namespace testsupport {

inline constexpr int64_t kLineTime = 1'700'000'000;  // 2023-11-14 22:13:20 UTC

// The code points of a UTF-8 text; a byte of no UTF-8 character stands for
// the code point of its own value.
inline std::u32string codePointsOf(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const auto d = utf8::decodeAt(text, i);
    if (d && !d->incomplete) {
      out += d->codePoint;
      i += d->length;
    } else {
      out += static_cast<unsigned char>(text[i]);
      ++i;
    }
  }
  return out;
}

struct Typing {
  std::string sample;                  // UTF-8
  std::optional<std::string> typed{};  // as struck, UTF-8; none: the sample, without a fault
  uint32_t ms = 100;                   // from one strike to the next (the first has 0)
  int64_t when = kLineTime;            // the line's end
  std::string mode = "sentence";       // the mode it was practised in
  stats::LineEnd end = stats::LineEnd::done;
  std::optional<double> seconds{};  // where not given: from the first strike to the last
};

// The line: a strike for each character typed, against the sample's
// character at its place (0 past the sample's end); keys the sample's
// length, errors the strikes that differ. The figures of the score row
// (speed, accuracy, words) are 0 for the test to set where it needs them.
inline stats::LineRecord lineOf(const Typing& typing) {
  const std::u32string sample = codePointsOf(typing.sample);
  const std::u32string typed = typing.typed ? codePointsOf(*typing.typed) : sample;
  stats::LineRecord r;
  r.whenUtc = typing.when;
  r.mode = typing.mode;
  r.end = typing.end;
  r.keys = checked::narrow<uint32_t>(sample.size());
  for (size_t i = 0; i < typed.size(); ++i) {
    const char32_t expected = i < sample.size() ? sample[i] : 0;
    r.strikes.push_back({expected, typed[i], i == 0 ? 0u : typing.ms});
    if (typed[i] != expected) ++r.errors;
  }
  const double gaps = typed.empty() ? 0.0 : static_cast<double>(typed.size() - 1);
  r.seconds = typing.seconds.value_or(typing.ms * gaps / 1000.0);
  return r;
}

}  // namespace testsupport
