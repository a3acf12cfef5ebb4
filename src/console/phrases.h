#pragma once
// The fixed phrases that the tutor's messages are made of ("left middle
// finger", "capital {}", "line done, press a key"), in the language of the
// voice. A table is one file a language: its English phrases, each with the
// language's words; without a table the phrases are said in English.

#include <istream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace speech {

struct Phrases {
  std::string language;            // "de"
  std::vector<std::string> names;  // other names of the language, as voices bear them
  std::map<std::string, std::string, std::less<>> words;
};

// A table as written: "language = de", "names = german, deutsch", then one
// "english phrase = the language's words" a line; {} stands for what the
// phrase is said of. Blank lines and lines starting with # are skipped.
Phrases readPhrases(std::istream& in);

// Whether the table is for a voice or a language of that name ("de",
// "de-AT", "German", "german+max"): its first word, in any case, is the
// table's language or one of its names.
bool speaksFor(const Phrases& table, std::string_view name);

// The table in use from now on; set before speech starts.
void usePhrases(Phrases table);

// The phrase in the language in use, with arg in the place of {}.
std::string phrase(std::string_view english);
std::string phrase(std::string_view english, std::string_view arg);

}  // namespace speech
