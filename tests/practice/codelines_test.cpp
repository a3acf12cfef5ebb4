// A program's source as rows to type: tabs, indentation, blank lines, long
// lines split before a token; identifiers split into words, and the drill's
// words in the proportions of the code.

#include "practice/codelines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/cp437.h"

namespace {

struct Shown {
  std::string text;
  size_t indent;
  bool continues;
  int line;
  bool operator==(const Shown&) const = default;
};

std::vector<Shown> shown(std::string_view file, int tabWidth = 4) {
  std::vector<Shown> rows;
  for (const CodeRow& r : codeRows(file, tabWidth))
    rows.push_back({r.text, r.indent, r.continues, r.line});
  return rows;
}

std::ostream& operator<<(std::ostream& o, const Shown& s) {
  return o << "{\"" << s.text << "\", " << s.indent << ", " << s.continues << ", " << s.line << "}";
}

TEST(CodeRows, TabsIndentationAndBlankLines) {
  struct Case {
    const char* name;
    std::string file;
    int tabWidth;
    std::vector<Shown> rows;
  };
  const Case cases[] = {
      {"a tab at the start and after text go to the next stop",
       "\tx\ty;\n  a\tb\n",
       4,
       {{"    x   y;", 4, false, 1}, {"  a b", 2, false, 2}}},
      {"the width of a stop is the option's", "\t\tz\n", 3, {{"      z", 6, false, 1}}},
      {"a stop of one column", "a\tb\n", 1, {{"a b", 0, false, 1}}},
      {"trailing blanks, tabs and carriage returns are never typed",
       "int x;  \t \r\n",
       4,
       {{"int x;", 0, false, 1}}},
      {"blank lines, blanks alone included, stand empty with their numbers",
       "a\n\n   \t\nb",
       4,
       {{"a", 0, false, 1}, {"", 0, false, 2}, {"", 0, false, 3}, {"b", 0, false, 4}}},
      {"a file not in UTF-8 is read as code page 437",
       std::string("x = \x82;\n"),
       4,
       {{"x = é;", 0, false, 1}}},
      {"an accent written apart is composed with its letter; a cluster of no one character "
       "is one column",
       "e\xcc\x81t\xc3\xa9 q\xcc\x83\xcc\x81;\r\n",
       4,
       {{"\xc3\xa9t\xc3\xa9 \xef\xbf\xbd;", 0, false, 1}}},
      {"UTF-8 kept, other control characters dropped",
       "s = \"\xc3\xa9\x07\";\n",
       4,
       {{"s = \"é\";", 0, false, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown(c.file, c.tabWidth), c.rows);
  }
}

TEST(CodeRows, AWideLineIsSplitBeforeAToken) {
  // 4 blanks, then words: the cut falls at the last blank that leaves the
  // row 77 columns or fewer, and the rest keeps the indentation.
  const std::string words =
      "    result = computeSomething(alpha, beta, gamma) + anotherValue * "
      "factor - offsetValue;";
  ASSERT_GT(words.size(), kCodeWidth);
  const auto rows = shown(words);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0],
            (Shown{"    result = computeSomething(alpha, beta, gamma) + anotherValue * factor -", 4,
                   true, 1}));
  EXPECT_EQ(rows[1], (Shown{"    offsetValue;", 4, false, 1}));

  // No blank in the second half: the cut falls between a word and a symbol,
  // never inside a word.
  const std::string dense = "x=" + std::string(60, 'a') + "->" + std::string(30, 'b') + ";";
  const auto split = shown(dense);
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[0].text, "x=" + std::string(60, 'a') + "->");
  EXPECT_EQ(split[1].text, std::string(30, 'b') + ";");

  // A token wider than the row is cut at the row's end; every row but the
  // last leaves a column for the mark.
  const auto cut = shown(std::string(200, 'q'));
  ASSERT_EQ(cut.size(), 3u);
  for (size_t i = 0; i < cut.size(); ++i) {
    EXPECT_LE(cut[i].text.size(), kCodeWidth - (cut[i].continues ? 1 : 0));
    EXPECT_EQ(cut[i].continues, i + 1 < cut.size());
  }
  EXPECT_EQ(cut[0].text.size() + cut[1].text.size() + cut[2].text.size(), 200u);

  // A line of 78 columns fits as it is.
  EXPECT_EQ(shown(std::string(78, 'w')).size(), 1u);
}

TEST(CodeRows, ATimedTestTakesTheRowsToTypeWithoutTheirIndentation) {
  CodeText code;
  code.files.push_back({"a.py", codeRows("def f():\n\n\treturn \xe2\x86\x92 x  \n", 4)});
  code.files.push_back({"b.py", codeRows("\t\n" + std::string(90, 'z'), 4)});
  EXPECT_EQ(codeTestLines(code),
            (std::vector<std::string>{"def f():", "return  x", std::string(77, 'z'),
                                      std::string(13, 'z')}));
}

TEST(CodeWords, IdentifiersSplitAtCaseUnderscoresAndDigits) {
  struct Case {
    const char* identifier;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"lineCount", {"line", "Count"}},
      {"parse_HTTPRequest2x", {"parse", "HTTP", "Request", "x"}},
      {"MAX_LINE_LENGTH", {"MAX", "LINE", "LENGTH"}},
      {"utf8Decode", {"utf", "Decode"}},
      {"__init__", {"init"}},
      {"i", {"i"}},
      {"_1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    EXPECT_EQ(identifierParts(c.identifier), c.parts);
  }
}

TEST(CodeWords, TheDrillsWordsComeInTheCodesProportions) {
  CodeText code;
  code.files.push_back({"a.cpp", codeRows("a->b != c_d;\nx->y();\np->q({});\n"
                                          "// =======\nstd::string s;\n",
                                          4)});
  std::vector<std::string> words;
  for (const std::string& line : codeWordLines(code)) {
    EXPECT_LE(line.size(), kCodeWidth);
    for (size_t at = 0; at < line.size();) {
      const size_t end = std::min(line.find(' ', at), line.size());
      words.push_back(line.substr(at, end - at));
      at = end + 1;
    }
  }
  const auto count = [&words](const std::string& w) {
    return std::count(words.begin(), words.end(), w);
  };
  EXPECT_EQ(count("->"), 3);
  EXPECT_EQ(count("!="), 1);
  EXPECT_EQ(count("::"), 1);
  EXPECT_EQ(count("();"), 1);
  EXPECT_EQ(count("({});"), 0);  // longer than a sequence: a run of five
  EXPECT_EQ(count("======="), 0);
  EXPECT_EQ(count("c"), 1);
  EXPECT_EQ(count("d"), 1);
  EXPECT_EQ(count("c_d"), 0);
  // The commonest first.
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words.front(), "->");

  // More code than the lines hold: the words scaled down, each kept once.
  CodeText big;
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "alpha->beta;\n";
  text += "rareName;\n";
  big.files.push_back({"b.c", codeRows(text, 4)});
  const std::vector<std::string> lines = codeWordLines(big, 10);
  EXPECT_LE(lines.size(), 10u);
  std::string all;
  for (const std::string& l : lines) all += l + " ";
  EXPECT_NE(all.find("rare "), std::string::npos) << all;
}

}  // namespace
