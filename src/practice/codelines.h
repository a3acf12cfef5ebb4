#pragma once
// A program's own source as practice text: its lines as rows of the screen
// (tabs expanded, trailing blanks off, a long line split at a token
// boundary), and the words and symbol sequences the drill makes lines of.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The widest row of code on the practice screen: the frame's inside.
inline constexpr size_t kCodeWidth = 78;
// Marks the end of a row whose line goes on in the next one; shown, never
// typed.
inline constexpr char32_t kContinuedMark = U'↩';

inline constexpr int kLeastTabWidth = 1;
inline constexpr int kMostTabWidth = 16;
inline constexpr int kDefaultTabWidth = 4;

// One row of code on the screen, kept as UTF-8: a folder's code may be
// large, and most of it is ASCII.
struct CodeRow {
  std::string text;        // blank (empty) for a line with nothing to type
  size_t indent = 0;       // the blanks it starts with
  bool continues = false;  // its line goes on in the next row
  int line = 0;            // its line in the file, from 1
  // The row's characters, a code point a column.
  std::u32string codePoints() const;
};

struct CodeFile {
  std::string name;  // as the person named it, or found in a folder they named
  std::vector<CodeRow> rows;
};

// What --code gives the practice: the files in the order given, each with
// every row (blank ones too, for the context above a line).
struct CodeText {
  std::vector<CodeFile> files;
  bool typeIndent = false;  // --type-indent: the indentation is typed too
  // Whether some row has something to type.
  bool anyLine() const;
};

// The rows of a file's text: UTF-8 when it reads as UTF-8, else each byte
// as code page 437; tabs expanded to stops every tabWidth columns, carriage
// returns and other control characters dropped, trailing blanks taken off.
// A line wider than kCodeWidth is split before a token (a word, a run of
// blanks or a run of symbols), at a blank where the row's second half has
// one, so that each row but the last leaves a column for kContinuedMark;
// the rows it goes on in keep its indentation.
std::vector<CodeRow> codeRows(std::string_view fileText, int tabWidth);

// An identifier's parts: split at each change from a small letter to a
// capital, before the last capital of a run followed by a small letter
// ("HTTPRequest": HTTP, Request), and at underscores and digits, which
// belong to no part: parse_HTTPRequest2x gives parse, HTTP, Request, x.
std::vector<std::string> identifierParts(std::string_view identifier);

// The drill's text from the code: the parts of its identifiers and its
// sequences of two to four symbols ("->", "::", "!=", "{}", ");"), each as
// often, in proportion, as it occurs in the code, as lines of at most
// kCodeWidth characters (ASCII) and at most `maxLines` lines.
std::vector<std::string> codeWordLines(const CodeText& code, size_t maxLines = 1600);

// The same lines as a text, one a line, for the drill to read as its sample.
std::string codeDrillText(const CodeText& code);

// The code's rows as plain lines of text for a timed test: every row that
// has something to type, without its indentation, in the tutor's character
// set (a character it cannot hold, or holds only as a control code, left
// out).
std::vector<std::string> codeTestLines(const CodeText& code);
