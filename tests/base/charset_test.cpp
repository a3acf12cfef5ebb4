#include "base/charset.h"

#include <gtest/gtest.h>

#include "base/cp437.h"

namespace {

class Charset : public ::testing::Test {
 protected:
  void TearDown() override { charset::reset(); }
};

TEST_F(Charset, IsCodePage437UntilAKeyboardNeedsRoom) {
  for (int c = 128; c < 256; ++c)
    EXPECT_EQ(charset::toCodePoint(static_cast<uint8_t>(c)),
              cp437::toUnicode(static_cast<uint8_t>(c)))
        << c;
  EXPECT_EQ(charset::toCodePoint('a'), U'a');
  // 127 is code page 437's house, as a key and on the screen, not DEL.
  EXPECT_EQ(charset::toCodePoint(127), U'⌂');
  EXPECT_EQ(charset::fromCodePoint(U'⌂'), 127);
  EXPECT_EQ(charset::fromCodePoint(U'ä'), 132);
  EXPECT_FALSE(charset::fromCodePoint(U'ж'));
  // A keyboard of code page 437's own characters changes nothing.
  charset::makeRoomFor(U"aäöüß");
  EXPECT_EQ(charset::fromCodePoint(U'ß'), 225);
  EXPECT_EQ(charset::toCodePoint(201), U'╔');
}

// Characters code page 437 lacks take the codes of box drawing first, then
// of the Greek and mathematical signs; code page 437 characters on the
// keyboard keep theirs, and the rest of the set stays as it was.
TEST_F(Charset, TheKeyboardsCharactersTakeCodesItDoesNotUse) {
  charset::makeRoomFor(U"жЖą▒ä");
  EXPECT_EQ(charset::fromCodePoint(U'ж'), 176);
  // ▒ (177) is on the keyboard: Ж takes ▓ (178).
  EXPECT_EQ(charset::fromCodePoint(U'▒'), 177);
  EXPECT_EQ(charset::fromCodePoint(U'Ж'), 178);
  EXPECT_EQ(charset::fromCodePoint(U'ą'), 179);
  EXPECT_EQ(charset::toCodePoint(176), U'ж');
  EXPECT_FALSE(charset::fromCodePoint(U'░')) << "its code went to ж";
  EXPECT_EQ(charset::fromCodePoint(U'ä'), 132);
  EXPECT_EQ(charset::toUtf8("\xb0\xb2 a\x84"), "жЖ aä");
  // Each keyboard starts from code page 437 again.
  charset::makeRoomFor(U"λ");
  EXPECT_EQ(charset::fromCodePoint(U'λ'), 176);
  EXPECT_FALSE(charset::fromCodePoint(U'ж'));
  charset::reset();
  EXPECT_EQ(charset::toCodePoint(176), U'░');
}

TEST_F(Charset, AtMost127CharactersGetACode) {
  std::u32string many;
  for (char32_t c = 0x4E00; c < 0x4E00 + 200; ++c) many.push_back(c);
  charset::makeRoomFor(many);
  EXPECT_TRUE(charset::fromCodePoint(0x4E00 + 126));
  EXPECT_FALSE(charset::fromCodePoint(0x4E00 + 127));
  EXPECT_EQ(charset::fromCodePoint(U'~'), '~') << "ASCII is never given away";
}

TEST(CharsetLetters, CasesTonosAndScripts) {
  EXPECT_EQ(charset::lowerCase(U'Ж'), U'ж');
  EXPECT_EQ(charset::lowerCase(U'Ё'), U'ё');
  EXPECT_EQ(charset::lowerCase(U'Ą'), U'ą');
  EXPECT_EQ(charset::lowerCase(U'Ł'), U'ł');
  EXPECT_EQ(charset::lowerCase(U'Σ'), U'σ');
  EXPECT_EQ(charset::lowerCase(U'Ά'), U'ά');
  EXPECT_EQ(charset::lowerCase(U'ж'), U'ж');
  EXPECT_EQ(charset::withoutTonos(U'ά'), U'α');
  EXPECT_EQ(charset::withoutTonos(U'ΐ'), U'ϊ');
  EXPECT_EQ(charset::withoutTonos(U'α'), 0u);
  // Ё Є І Ї Ў and ё є і ї ў stand before and after the Russian alphabet.
  for (char32_t c : std::u32string(U"aZжЖąσქאЁЄІЇЎёєіїў"))
    EXPECT_TRUE(charset::isLetter(c)) << static_cast<int>(c);
  for (char32_t c : std::u32string(U"1 ;×÷€"))
    EXPECT_FALSE(charset::isLetter(c)) << static_cast<int>(c);
}

}  // namespace
