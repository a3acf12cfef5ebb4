#include "practice/samples.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Copies the lines out, so they can be compared as one vector and outlive the store. It loads
// nothing itself: loadSamples() has to come first.
std::vector<std::string> loaded(sampleStore& store) {
  std::vector<std::string> out;
  for (size_t i = 0; i < store.lineCount(); ++i) out.push_back(store.line(i));
  return out;
}

std::vector<std::string> loadText(const std::string& text) {
  std::istringstream in(text);
  sampleStore store(in);
  store.loadSamples();
  return loaded(store);
}

// Numbers start at 1 and stand in the text, so the last sample tells how many lines were taken.
std::string numberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. The samples are the bytes expected after conversion.
struct FileCase {
  const char* name;
  std::string text;
  std::vector<std::string> samples;
  // Test names say which file it is; the bytes would only clutter them.
  friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
};

const std::string k77(77, 'x');
const std::string k78(78, 'y');
// The letter changes exactly at the cut, so a piece that is one character off shows in the
// comparison.
const std::string k100 = std::string(78, 'a') + std::string(22, 'b');
// é is CP437 130, £ is 156: two bytes each in UTF-8, one character each here.
const std::string kAcute78Utf8 = [] {
  // 78 characters in 156 bytes: a limit counted in bytes would cut after the 39th.
  std::string s;
  for (int i = 0; i < 78; ++i) s += "\xC3\xA9";
  return s;
}();

// Typographic punctuation in UTF-8.
const std::string kLsquo = "\xE2\x80\x98", kRsquo = "\xE2\x80\x99", kSbquo = "\xE2\x80\x9A";
const std::string kLdquo = "\xE2\x80\x9C", kRdquo = "\xE2\x80\x9D", kBdquo = "\xE2\x80\x9E";
const std::string kPrime = "\xE2\x80\xB2", kDoublePrime = "\xE2\x80\xB3";
const std::string kFigureDash = "\xE2\x80\x92", kEnDash = "\xE2\x80\x93", kEmDash = "\xE2\x80\x94";
const std::string kMinus = "\xE2\x88\x92", kEllipsis = "\xE2\x80\xA6";
// CP437 has a no-break space of its own, byte 255, yet the table expects the ordinary space.
const std::string kNoBreakSpace = "\xC2\xA0", kNarrowNoBreakSpace = "\xE2\x80\xAF";
const std::string kThinSpace = "\xE2\x80\x89";

const std::vector<FileCase> kFiles = {
    {"Empty", "", {}},
    {"SingleLineFeed", "\n", {""}},
    {"FinalLineFeedAddsNothing", "ab\ncd\n", {"ab", "cd"}},
    {"LastLineWithoutLineFeed", "ab\ncd", {"ab", "cd"}},
    {"TwoLineFeedsGiveEmptySample", "ab\n\ncd\n", {"ab", "", "cd"}},
    {"SpacesAndTabsKept", "  a\tb  \n", {"  a\tb  "}},
    {"CarriageReturnLineEnds", "ab\r\ncd\r\n\r\nef", {"ab", "cd", "", "ef"}},
    {"CarriageReturnDroppedAnywhere", "a\rb\r\r\n", {"ab"}},
    {"Line77IsOneSample", k77 + "\nz\n", {k77, "z"}},
    {"Line78GetsEmptySample", k78 + "\nz\n", {k78, "", "z"}},
    {"Line78AtEndWithoutLineFeed", k78, {k78}},
    {"Line100CutAt78", k100 + "\n", {std::string(78, 'a'), std::string(22, 'b')}},
    {"Line156IsTwoPiecesAndEmpty", k78 + k78 + "\n", {k78, k78, ""}},
    {"CharacterSubEndsText",
     "ab\ncd\x1A"
     "ef\ngh\n",
     {"ab", "cd"}},
    {"CharacterSubFirst",
     "\x1A"
     "ab\n",
     {}},
    {"Utf8Converted",
     "\xC2\xA3"
     "5 caf\xC3\xA9\n",
     {"\x9C"
      "5 caf\x82"}},
    {"Utf8ByteOrderMarkDropped",
     "\xEF\xBB\xBF"
     "na\xC3\xAFve\n",
     {"na\x8Bve"}},
    {"Utf8ByteOrderMarkAlone",
     "\xEF\xBB\xBF"
     "plain\n",
     {"plain"}},
    {"Utf8MissingGlyphBecomesQuestionMark", "5 \xE2\x82\xAC\n", {"5 ?"}},
    // What a reader sees as one character is one character to type.
    {"Utf8CombiningAccentComposed", "cafe\xCC\x81\n", {"caf\x82"}},
    {"Utf8ZeroWidthSpaceDropped", "zero\xE2\x80\x8Bwidth\n", {"zerowidth"}},
    {"Utf8DirectionMarksDropped",
     "a\xE2\x80\x8F"
     "b\xE2\x80\xAE"
     "c\xE2\x81\xA6"
     "d\xE2\x81\xA9"
     "e\n",
     {"abcde"}},
    // Man, zero-width joiner, woman, joiner, girl, joiner, boy.
    {"Utf8EmojiFamilyIsOneQuestionMark",
     "a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"
     "\xE2\x80\x8D\xF0\x9F\x91\xA6z\n",
     {"a?z"}},
    // An accent that no character carries: q with a tilde is one ?.
    {"Utf8UncomposableClusterIsOneQuestionMark", "q\xCC\x83q\n", {"?q"}},
    {"Utf8LengthCountsCharacters", kAcute78Utf8 + "\n", {std::string(78, '\x82'), ""}},
    {"Cp437BytesKept",
     "caf\x82 \x9C"
     "5\n",
     {"caf\x82 \x9C"
      "5"}},
    // One invalid byte keeps the whole text as bytes, the valid é included.
    {"InvalidUtf8KeptAsBytes", "caf\xC3\xA9\nna\xEFve\n", {"caf\xC3\xA9", "na\xEFve"}},
    {"OverlongUtf8KeptAsBytes", "\xC0\xAF\n", {"\xC0\xAF"}},
    {"TruncatedUtf8AtEndKeptAsBytes", "ok \xC3", {"ok \xC3"}},
    // Stored lines are zero-terminated: a NUL ends the sample it stands in.
    {"NulEndsTheSample", std::string("ab\0cd\nef\n", 9), {"ab", "ef"}},
    {"NulFirstGivesAnEmptySample", std::string("\0ab\n", 4), {""}},
    {"NulEndsOnlyItsOwnPiece",
     std::string("ab\0", 3) + std::string(100, 'c') + "\n",
     {"ab", std::string(25, 'c')}},
    {"NulInUtf8", std::string("caf\xC3\xA9\0s\n", 8), {"caf\x82"}},
    // Typographic punctuation is typed as the keyboard has it.
    {"Utf8QuotesAndPrimes",
     kLsquo + "it" + kRsquo + "s" + kSbquo + " " + kLdquo + "so" + kRdquo + kBdquo + " 5" + kPrime +
         " 6" + kDoublePrime + "\n",
     {"'it's' \"so\"\" 5' 6\""}},
    {"Utf8DashesAndMinus",
     "a" + kEnDash + "b" + kEmDash + "c" + kFigureDash + "d" + kMinus + "e\n",
     {"a-b-c-d-e"}},
    {"Utf8EllipsisIsThreeStops", "wait" + kEllipsis + "\n", {"wait..."}},
    {"Utf8NoBreakNarrowAndThinSpaces",
     "a" + kNoBreakSpace + "b" + kNarrowNoBreakSpace + "c" + kThinSpace + "d\n",
     {"a b c d"}},
    // The rest of the conversion stands: é beside a curly apostrophe.
    {"Utf8PunctuationBesideLetters", "caf\xC3\xA9" + kRsquo + "s\n", {"caf\x82's"}},
    // 76 characters and an ellipsis make 79: cut at 78 like any long line.
    {"Utf8EllipsisPastTheLimit",
     std::string(76, 'x') + kEllipsis + "z\n",
     {std::string(76, 'x') + "..", ".z"}},
    {"Utf8EllipsisToExactly78",
     std::string(75, 'x') + kEllipsis + "\nz\n",
     {std::string(75, 'x') + "...", "", "z"}},
};

class SampleFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(SampleFiles, GiveTheseSamples) {
  std::istringstream in(GetParam().text);
  sampleStore store(in);
  const int16_t result = store.loadSamples();
  EXPECT_EQ(loaded(store), GetParam().samples);
  // A lone line feed already gives one sample, an empty one, and so the result 1; 0 means that no
  // sample came out.
  EXPECT_EQ(result, GetParam().samples.empty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(SampleStore, SampleFiles, ::testing::ValuesIn(kFiles),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(SampleStore, KeepsTheFirst1600Lines) {
  const auto samples = loadText(numberedLines(1700));
  ASSERT_EQ(samples.size(), 1600u);
  EXPECT_EQ(samples.front(), "line 1");
  EXPECT_EQ(samples.back(), "line 1600");
}

// The long line makes pieces of 78, 78 and 44, which would bring the count to 1602; the limit
// counts pieces, not lines of the file.
TEST(SampleStore, CountsPiecesOfLongLinesTowardTheLimit) {
  // 1599 short lines, then one of 200 characters: only its first piece fits.
  std::string text = numberedLines(1599) + std::string(78, 'p') + std::string(122, 'q') + "\n";
  const auto samples = loadText(text);
  ASSERT_EQ(samples.size(), 1600u);
  EXPECT_EQ(samples.back(), std::string(78, 'p'));
}

// Each text is millions of bytes long, far beyond the position allowed below, so reading it whole
// would fail the test.
TEST(SampleStore, ReadsOnlyTheStartOfAHugeFile) {
  struct Huge {
    const char* name;
    std::string text;
    std::string lastSample;
  };
  const std::vector<Huge> huge = {
      {"short lines", numberedLines(400'000), "line 1600"},
      {"one endless line", std::string(10'000'000, 'w'), std::string(78, 'w')},
      {"one endless UTF-8 line",
       [] {
         std::string s;
         for (int i = 0; i < 2'000'000; ++i) s += "\xE2\x94\x80";  // box-drawing line
         return s;
       }(),
       std::string(78, '\xC4')},
  };
  for (const auto& h : huge) {
    SCOPED_TRACE(h.name);
    std::istringstream in(h.text);
    sampleStore store(in);
    store.loadSamples();
    ASSERT_EQ(store.lineCount(), 1600);
    // The UTF-8 case expects converted bytes: stopping partway through the stream must not make
    // the text count as invalid and stay raw.
    EXPECT_EQ(store.line(1599), h.lastSample);
    // What 1600 samples of 78 four-byte characters need, and a little more;
    // a stream read to its end would report no position at all.
    const auto readTo = in.tellg();
    EXPECT_NE(readTo, std::streampos(-1));
    // 1600 * 78 * 4 is 499,200 bytes, which leaves about 100,000 for reading ahead.
    EXPECT_LT(readTo, std::streampos(600'000));
  }
}

TEST(SampleStore, ReadsOnceUntilANewSourceIsSet) {
  std::istringstream first("one\ntwo\n");
  sampleStore store(first);
  EXPECT_EQ(store.loadSamples(), 1);
  // The file changing underneath is not noticed: nothing is read again.
  first.str("changed\n");
  EXPECT_EQ(store.loadSamples(), 1);
  // The parentheses keep the macro from taking the comma inside the braces as its own.
  EXPECT_EQ(loaded(store), (std::vector<std::string>{"one", "two"}));

  std::istringstream second("three\n");
  // The next load replaces the two old lines rather than adding to them.
  store.setSource(second);
  EXPECT_EQ(store.loadSamples(), 1);
  EXPECT_EQ(loaded(store), std::vector<std::string>{"three"});

  std::istringstream empty("");
  // An empty source also clears what was loaded before: the count falls from 1 to 0.
  store.setSource(empty);
  EXPECT_EQ(store.loadSamples(), 0);
  EXPECT_EQ(store.lineCount(), 0);
}

TEST(SampleStore, RereadsASharedStreamFromItsStart) {
  std::istringstream shared("alpha\nbeta\n");
  sampleStore a(shared);
  sampleStore b(shared);
  a.loadSamples();
  // Another mode read the shared stream to its end and beyond.
  std::string rest;
  while (std::getline(shared, rest)) {
  }
  // The state the test depends on: seeking does nothing on a failed stream, so loading has to
  // clear the failure before it goes back to the start.
  ASSERT_TRUE(shared.fail());
  b.loadSamples();
  EXPECT_EQ(loaded(b), (std::vector<std::string>{"alpha", "beta"}));
  // The same stream set again, after b has moved its position, still gives both lines.
  a.setSource(shared);
  a.loadSamples();
  EXPECT_EQ(loaded(a), (std::vector<std::string>{"alpha", "beta"}));
}

TEST(SampleStore, FileThatFailedToOpenGivesNoLines) {
  std::ifstream missing("/nonexistent/morvane/samples.txt");
  // If the path did exist, the checks below would say nothing about a failed open.
  ASSERT_FALSE(missing.is_open());
  sampleStore store(missing);
  EXPECT_EQ(store.loadSamples(), 0);
  EXPECT_EQ(store.lineCount(), 0);
}

}  // namespace
