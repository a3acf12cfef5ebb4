#pragma once
// Finding the tutor's input files: a name is used as given; a bare name that
// is not in the current directory is then looked for among the shipped data
// (the installed data directory and, for a program run from its build tree,
// the source tree's data/).

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

std::string findDataFile(const std::string& name);

// The shipped data files whose names begin with prefix and end with suffix,
// by path, in the order of their names (those of the source tree when the
// program runs from its build tree); never the current directory's.
std::vector<std::string> shippedDataFiles(std::string_view prefix, std::string_view suffix);

// The phrases of speech (console/phrases.h) in the voice's language: that
// of the voice asked for by name, when a shipped table (speech-*.txt) is
// for it, else the language given (the layout's); English without either.
void choosePhrases(const std::string& voice, const std::string& language);

// Opens a plain file for reading. Directories, pipes and devices are refused
// (they cannot hold samples, and a pipe would block the program).
bool openInput(std::ifstream& stream, const std::string& path);

// Opens the data file a name stands for (findDataFile) as openInput does.
bool openDataFile(std::ifstream& stream, const std::string& name);

// Whether the data file a name stands for (findDataFile) reads, whole, as
// a keyboard template of at least 20 keys: a template given where a text
// was meant. A file that cannot be read, or of more than 64 KiB, does not.
bool looksLikeTemplate(const std::string& name);

// A keyboard template loaded into the key table, or the words that say why
// not.
struct TemplateLoad {
  bool loaded = false;
  // "Error: NAME can not open keyboard template --Quit now", the name as
  // the person gave it, for the screen.
  std::string screenText;
  // The same words for standard error, where a name's control characters
  // would act on the person's terminal: they are shown as escapes.
  std::string message;
};

// Fills the key table from the template named (looked up as findDataFile
// does), or from the file at path with name used in the words; a name of no
// file that names a layout of the system ("system", "xkb:de(neo)") gives
// that layout's template (see shell/layoutcommands.h).
TemplateLoad loadKeyTemplate(const std::string& name);
TemplateLoad loadKeyTemplate(const std::string& name, const std::string& path);

// Loads the template as loadKeyTemplate does; when it cannot be opened,
// writes the screen's words at (10, 10) and ends the program with status 1
// and the escaped words (console::exitProgram).
void loadKeyTemplateOrQuit(const std::string& name, const std::string& path);
