#pragma once
// Finding and reading the code that --code names: files as named, folders
// walked for their text files.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "practice/codelines.h"

// A file larger than this is no source to practise on.
inline constexpr size_t kLargestCodeFile = 1024 * 1024;
// The most code read in all: far more lines than anyone types, and the
// drill's words in their proportions; a home folder given whole would
// otherwise be held in memory whole.
inline constexpr size_t kMostCode = 16 * 1024 * 1024;

struct CodeReading {
  CodeText code;
  // Files (or folders) that could not be read, left out.
  size_t unreadable = 0;
  // What the person is told on standard error: the unreadable counted, a
  // named file refused and why.
  std::vector<std::string> warnings;
};

// Reads each path in turn: a file as it is named (refused when it is a
// binary or larger than kLargestCodeFile); a folder by its files in name
// order, a folder's own folders after its files, taking only text files
// by their name (the extensions of source, build and markup files, a
// Makefile) and content (no NUL byte), of at most kLargestCodeFile, and
// skipping hidden folders (.git among them) and links to folders. Reading
// stops before the file that would take the code past kMostCode, and a
// warning says so.
CodeReading readCode(const std::vector<std::string>& paths, int tabWidth);

// The words for the program's end when the code gives nothing to type.
std::optional<std::string> codeRefusal(const CodeReading& reading);
