/*
 * Checks that utf8::valid keeps well-formed UTF-8 byte for byte and replaces the rest.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

TEST(Utf8, EveryByteOutsideAWellFormedCharacterIsReplaced) {
  // U+FFFD in UTF-8. One stands for each rejected byte, not for each bad sequence: the surrogate
  // ED A0 80 gives three.
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain \xc3\xa4 \xe2\x82\xac \xf0\x9f\x98\x80",
       "plain \xc3\xa4 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"a\x80"
       "b",
       "a" + r + "b"},
      {"\xc0\xaf", r + r},                  // overlong '/'
      {"\xe0\x80\xaf", r + r + r},          // overlong '/' in three bytes
      {"\xf0\x80\x80\xaf", r + r + r + r},  // and in four
      {"\xed\xa0\x80", r + r + r},          // a surrogate
      {"\xf4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
      {"end\xe2\x82", "end" + r + r},       // cut short
  };
  for (const auto& c : cases) EXPECT_EQ(utf8::valid(c.in), c.out) << c.in;
}
