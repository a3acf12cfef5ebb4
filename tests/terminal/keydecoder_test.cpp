/*
 * Feeds KeyDecoder the bytes terminals send and compares the codes that come out: one code for an
 * ordinary key, 0 and then a second code for an extended one. Most tests are tables of cases, each
 * run on a fresh decoder by expectAll; the split-read test drives one decoder by hand, step by
 * step. The last test changes the character set that all decoders look up, and puts it back.
 */
#include "terminal/keydecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/charset.h"

namespace {

using Codes = std::vector<int>;

// The bytes are a std::string so that a case can hold a NUL, given with its length. Literals in
// the tables are split after a hex escape where the next letter is a hex digit: "\x1b" "a" is Esc
// and a, while "\x1ba" would be read as one escape.
struct Case {
  const char* what;
  std::string bytes;
  Codes codes;
};

// Everything the decoder gives for the bytes, arriving together; then the
// wait for more runs out, as it does when the person stops typing.
Codes decode(const std::string& bytes, KeyDecoder::Charset cs = KeyDecoder::Charset::Utf8) {
  KeyDecoder d(cs);
  d.feed(bytes);
  // This must come before the codes are taken: what an unfinished sequence means is settled only
  // here. A lone Esc gives 27 and "\x1b[" gives 0, 26 because of this call.
  d.expire();
  Codes out;
  while (d.hasCode()) out.push_back(d.takeCode());
  return out;
}

void expectAll(const std::vector<Case>& cases, KeyDecoder::Charset cs = KeyDecoder::Charset::Utf8) {
  for (const Case& c : cases) {
    // Names the case in any failure below; EXPECT_EQ then lets the remaining cases run.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decode(c.bytes, cs), c.codes);
  }
}

// A bare 0 would make the caller take the next code as a scan code, so in "\0x" the x would be
// lost. The pair 0, 3 keeps the x a key of its own. Both Backspace bytes, 8 and 127, give 8.
TEST(KeyDecoder, OrdinaryKeysAreTheirCodes) {
  expectAll({
      {"letters and blanks", "a Z~", {'a', ' ', 'Z', '~'}},
      {"Enter sends CR", "\r", {13}},
      {"Ctrl-J stays a line feed", "\n", {10}},
      {"Backspace as BS", "\b", {8}},
      {"Backspace as DEL", "\x7f", {8}},
      {"Tab", "\t", {9}},
      {"Ctrl-A", "\x01", {1}},
      {"NUL would start an extended key: it is Ctrl-2", std::string("\0x", 2), {0, 3, 'x'}},
  });
}

// Whatever form a terminal uses, the caller sees one pair for each key: Up is 0, 72 from both
// "\x1b[A" and "\x1bOA".
TEST(KeyDecoder, CursorAndEditingKeysInEveryTerminalsForm) {
  expectAll({
      {"Up CSI", "\x1b[A", {0, 72}},
      {"Down CSI", "\x1b[B", {0, 80}},
      {"Right CSI", "\x1b[C", {0, 77}},
      {"Left CSI", "\x1b[D", {0, 75}},
      {"Up SS3", "\x1bOA", {0, 72}},
      {"Left SS3", "\x1bOD", {0, 75}},
      {"Home CSI H", "\x1b[H", {0, 71}},
      {"Home SS3 H", "\x1bOH", {0, 71}},
      {"Home 1~ (linux, screen)", "\x1b[1~", {0, 71}},
      {"Home 7~ (rxvt)", "\x1b[7~", {0, 71}},
      {"End CSI F", "\x1b[F", {0, 79}},
      {"End SS3 F", "\x1bOF", {0, 79}},
      {"End 4~", "\x1b[4~", {0, 79}},
      {"End 8~ (rxvt)", "\x1b[8~", {0, 79}},
      {"Ins", "\x1b[2~", {0, 82}},
      {"Del", "\x1b[3~", {0, 83}},
      {"PgUp", "\x1b[5~", {0, 73}},
      {"PgDn", "\x1b[6~", {0, 81}},
      {"keypad 5 (linux)", "\x1b[G", {0, 76}},
      {"Shift+Tab", "\x1b[Z", {0, 15}},
  });
}

// Neither side runs evenly, so one offset cannot serve: the numbers go from 15 for F5 to 17 for
// F6, and the codes from 68 for F10 to 133 for F11.
TEST(KeyDecoder, FunctionKeysInXtermAndLinuxForms) {
  expectAll({
      {"F1 SS3 (xterm)", "\x1bOP", {0, 59}},
      {"F4 SS3 (xterm)", "\x1bOS", {0, 62}},
      {"F1 [[A (linux)", "\x1b[[A", {0, 59}},
      {"F5 [[E (linux)", "\x1b[[E", {0, 63}},
      {"F1 11~ (rxvt)", "\x1b[11~", {0, 59}},
      {"F5 15~", "\x1b[15~", {0, 63}},
      {"F6 17~", "\x1b[17~", {0, 64}},
      {"F10 21~", "\x1b[21~", {0, 68}},
      {"F11 23~", "\x1b[23~", {0, 133}},
      {"F12 24~", "\x1b[24~", {0, 134}},
  });
}

// The xterm modifier is 1 plus a sum of Shift 1, Alt 2 and Ctrl 4: 5 is Ctrl, and 7 is Alt with
// Ctrl, which gives the Alt code 152. Shift changes the function keys (F1 goes from 59 to 84) but
// not the cursor keys. The rxvt forms carry the modifier in the last byte instead: ^ for Ctrl, $
// for Shift, and a small letter for Ctrl after SS3 but Shift after CSI.
TEST(KeyDecoder, ModifiersGiveThePcShiftCtrlAndAltCodes) {
  expectAll({
      {"Ctrl+Up xterm", "\x1b[1;5A", {0, 141}},
      {"Alt+Left xterm", "\x1b[1;3D", {0, 155}},
      {"Shift+Right is Right", "\x1b[1;2C", {0, 77}},
      {"Alt wins over Ctrl", "\x1b[1;7A", {0, 152}},
      {"Shift+F1 xterm", "\x1b[1;2P", {0, 84}},
      {"Ctrl+F5 xterm", "\x1b[15;5~", {0, 98}},
      {"Alt+F12 xterm", "\x1b[24;3~", {0, 140}},
      {"Ctrl+Del xterm", "\x1b[3;5~", {0, 147}},
      {"Shift+F3 linux (25~)", "\x1b[25~", {0, 86}},
      {"Ctrl+PgUp rxvt", "\x1b[5^", {0, 132}},
      {"Shift+Del rxvt", "\x1b[3$", {0, 83}},
      {"Ctrl+Up rxvt SS3", "\x1bOa", {0, 141}},
      {"Shift+Up rxvt CSI", "\x1b[a", {0, 72}},
      {"Ctrl+Up old SS3 with modifier", "\x1bO5A", {0, 141}},
  });
}

// Esc is both a key and a prefix, so the byte after it decides. In Esc Esc a, the second Esc
// releases the first as 27 and then joins the a as Alt+a. Alt codes follow the key's place on the
// keyboard, not its letter, so a and A both give 30. A combination without a code still gives a
// full pair, so that the 0 is never left without its second code.
TEST(KeyDecoder, EscOnItsOwnAndAltCombinations) {
  expectAll({
      {"lone Esc after the wait", "\x1b", {27}},
      {"Esc Esc is two Escs", "\x1b\x1b", {27, 27}},
      {"Esc Esc then a letter: Esc, then Alt+letter",
       "\x1b\x1b"
       "a",
       {27, 0, 30}},
      {"Alt+a",
       "\x1b"
       "a",
       {0, 30}},
      {"Alt+A is the same key",
       "\x1b"
       "A",
       {0, 30}},
      {"Alt+q", "\x1bq", {0, 16}},
      {"Alt+m", "\x1bm", {0, 50}},
      {"Alt+1",
       "\x1b"
       "1",
       {0, 120}},
      {"Alt+0",
       "\x1b"
       "0",
       {0, 129}},
      {"Alt+Enter", "\x1b\r", {0, 28}},
      {"Alt+Backspace", "\x1b\x7f", {0, 14}},
      {"Esc [ cut short is Alt+[", "\x1b[", {0, 26}},
      {"Esc O cut short is Alt+O", "\x1bO", {0, 24}},
      {"Alt+] has no safe PC code", "\x1b]", {0, KeyDecoder::kNoPcCode}},
      {"Alt+Ctrl-A has no PC code", "\x1b\x01", {0, KeyDecoder::kNoPcCode}},
      {"Alt+e acute", "\x1b\xc3\xa9", {0, KeyDecoder::kNoPcCode}},
  });
}

// Whatever an Alt combination gives, it must never look like Enter or Esc
// to a caller that reads the codes one by one.
TEST(KeyDecoder, NoAltCombinationGivesEnterOrEscAsItsScanCode) {
  for (int b = 1; b < 128; ++b) {
    // These three do not simply make an Alt pair: a second Esc gives 27, 27, and [ and O open
    // longer sequences. The table above covers them.
    if (b == 27 || b == '[' || b == 'O') continue;
    const Codes got = decode(std::string{'\x1b', static_cast<char>(b)});
    SCOPED_TRACE(b);
    // An ASSERT, because the two codes are indexed next.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], 0);
    EXPECT_NE(got[1], 13);
    EXPECT_NE(got[1], 27);
  }
}

// Most cases end in a plain letter, which shows where the swallowing stops: too little would leak
// bytes of the sequence as keys, too much would eat the letter. A control byte that breaks a
// sequence still counts as a key, so "\x1b[12\rh" gives 13 and h, and an Esc starts a new
// sequence. Paste markers go, but the text between them stays.
TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  expectAll({
      {"unknown CSI final", "\x1b[1;5Ya", {'a'}},
      {"unknown tilde number", "\x1b[99~b", {'b'}},
      {"private CSI (a terminal's answer)", "\x1b[?1;2cc", {'c'}},
      {"focus report", "\x1b[Id", {'d'}},
      {"CSI with an intermediate byte", "\x1b[1 qe", {'e'}},
      {"bracketed paste markers", "\x1b[200~xy\x1b[201~", {'x', 'y'}},
      {"unknown SS3 final", "\x1bOzf", {'f'}},
      {"unknown linux [[ form", "\x1b[[Zg", {'g'}},
      {"sequence cut short by the wait", "\x1b[1;5", {}},
      {"sequence broken by a control byte", "\x1b[12\rh", {13, 'h'}},
      {"sequence broken by Esc", "\x1b[12\x1b[A", {0, 72}},
      {"endless junk is dropped until it ends", "\x1b[" + std::string(200, '1') + "~i", {'i'}},
  });
}

// Glyphs whose codes are 27 or 13 are dropped, since a caller could not tell them from Esc or
// Enter; 127 can stay because Backspace arrives as 8. Malformed bytes give nothing and must not
// take the next key with them. The overlong pair c0 af would come out as 47, a slash, if its bits
// were merely joined.
TEST(KeyDecoder, Utf8CharactersArriveAsTheirCp437Codes) {
  expectAll({
      {"pound", "\xc2\xa3", {156}},
      {"e acute", "\xc3\xa9", {130}},
      {"u umlaut", "\xc3\xbc", {129}},
      {"sharp s", "\xc3\x9f", {225}},
      {"box drawing (3 bytes)", "\xe2\x95\x90", {205}},
      {"house glyph is 127, not Backspace", "\xe2\x8c\x82", {127}},
      {"euro is not in CP437",
       "\xe2\x82\xac"
       "a",
       {'a'}},
      {"emoji (4 bytes) is not in CP437",
       "\xf0\x9f\x98\x80"
       "b",
       {'b'}},
      {"left arrow glyph would be Esc: dropped",
       "\xe2\x86\x90"
       "c",
       {'c'}},
      {"note glyph would be Enter: dropped",
       "\xe2\x99\xaa"
       "d",
       {'d'}},
      {"stray continuation byte",
       "\xa3"
       "e",
       {'e'}},
      {"overlong form of slash",
       "\xc0\xaf"
       "f",
       {'f'}},
      {"overlong three-byte form",
       "\xe0\x80\xaf"
       "g",
       {'g'}},
      {"surrogate",
       "\xed\xa0\x80"
       "h",
       {'h'}},
      {"beyond U+10FFFF",
       "\xf4\x90\x80\x80"
       "i",
       {'i'}},
      {"lead byte cut by an ASCII key",
       "\xc3"
       "j",
       {'j'}},
      {"lead byte cut by Esc", "\xc3\x1b[A", {0, 72}},
      {"lead byte cut short by the wait", "\xc3", {}},
  });
}

// Here each byte is a whole character, so a3 alone gives 156, where UTF-8 needs c2 before it and
// drops a stray a3.
TEST(KeyDecoder, EightBitTerminalsSendLatin1) {
  expectAll(
      {
          {"pound", "\xa3", {156}},
          {"e acute", "\xe9", {130}},
          {"C1 controls are dropped",
           "\x9b"
           "a",
           {'a'}},
          {"currency sign is not in CP437",
           "\xa4"
           "b",
           {'b'}},
          {"Alt+e acute", "\x1b\xe9", {0, KeyDecoder::kNoPcCode}},
      },
      KeyDecoder::Charset::Latin1);
}

// Bytes of one key may arrive in separate reads; only the wait running out
// ends a key early.
TEST(KeyDecoder, KeysSplitAcrossReadsAreJoined) {
  KeyDecoder d;
  d.feed('\x1b');
  // Esc alone is still undecided: it may be the key, an Alt prefix or the start of a sequence, so
  // no code is given yet.
  EXPECT_TRUE(d.incomplete());
  EXPECT_FALSE(d.hasCode());
  d.feed('[');
  d.feed('1');
  EXPECT_FALSE(d.hasCode());
  // Completes "\x1b[15~", which is F5: 0, then 63.
  d.feed("5~");
  EXPECT_FALSE(d.incomplete());
  ASSERT_EQ(d.codesWaiting(), 2u);
  EXPECT_EQ(d.takeCode(), 0);
  EXPECT_EQ(d.takeCode(), 63);

  d.feed(0xc2);
  EXPECT_TRUE(d.incomplete());
  d.feed(0xa3);
  ASSERT_TRUE(d.hasCode());
  EXPECT_EQ(d.takeCode(), 156);

  // Esc and a later key, with the wait run out between them: Esc, then 'a'.
  d.feed('\x1b');
  // Without this the a would join the waiting Esc as Alt+a, and the codes would be 0, 30.
  d.expire();
  d.feed('a');
  ASSERT_EQ(d.codesWaiting(), 2u);
  EXPECT_EQ(d.takeCode(), 27);
  EXPECT_EQ(d.takeCode(), 'a');
  EXPECT_FALSE(d.incomplete());
}

}  // namespace

// Cyrillic and Polish letters arrive as the codes the tutor's character set
// gave them for the keyboard loaded; with code page 437 alone they have none
// and are dropped.
TEST(KeyDecoderCharset, LettersOfTheKeyboardArriveAsTheirCodes) {
  // Has to run before makeRoomFor, while й still has no code.
  EXPECT_EQ(decode("\xd0\xb9x"), (Codes{'x'})) << "й without a keyboard that has it";
  charset::makeRoomFor(U"йЙжąĄł");
  // Looks the expected codes up, since makeRoomFor hands them out. It dereferences the result
  // unchecked, so it may be asked only for characters that have a code.
  const auto code = [](char32_t c) { return static_cast<int>(*charset::fromCodePoint(c)); };
  expectAll({
      {"Cyrillic short i", "\xd0\xb9", {code(U'й')}},
      {"its capital", "\xd0\x99", {code(U'Й')}},
      {"zhe then a",
       "\xd0\xb6"
       "a",
       {code(U'ж'), 'a'}},
      {"Polish a ogonek and its capital", "\xc4\x85\xc4\x84", {code(U'ą'), code(U'Ą')}},
      {"l with stroke", "\xc5\x82", {code(U'ł')}},
      {"code page 437 letters keep their codes", "\xc3\xa4", {132}},
      {"a letter of no keyboard is still dropped",
       "\xd1\x8f"
       "b",
       {'b'}},
  });
  // Codes from 128 up cannot be mistaken for ASCII keys, Enter, Esc or the 0 that starts a pair.
  for (const char32_t c : std::u32string(U"йЙжąĄł")) EXPECT_GE(code(c), 128) << static_cast<int>(c);
  // The added letters would otherwise stay for later tests in the same process, which expect plain
  // code page 437.
  charset::reset();
}
