#pragma once
// Real words for a layout's language from the system's hunspell dictionaries
// (Debian's hunspell-ru, hunspell-el, ...): the drill takes them beside the
// words of its sample text, so a learner with a short text still types words.

#include <string>
#include <vector>

namespace wordlist {

// Where the dictionaries are installed.
inline constexpr const char* kDictionaryDir = "/usr/share/hunspell";

// The .dic file for the first of the languages (ISO 639 codes, "ru") that
// has one in dir ("ru_RU.dic"); empty when none has.
std::string dictionaryFor(const std::vector<std::string>& languages,
                          const std::string& dir = kDictionaryDir);

// Up to count stems of the dictionary, taken evenly through the file: each
// line's word before its affix flags ("/..."), decoded by the SET of the .aff
// beside it (UTF-8, ISO8859-1 or ISO8859-7), in the tutor's character set.
// A word with a character no key of the loaded keyboard gives, a capital
// (names and abbreviations) or no letter is left out. Empty for a dictionary that
// cannot be read or whose encoding is none of those.
std::vector<std::string> wordsOf(const std::string& dicPath, size_t count);

}  // namespace wordlist
