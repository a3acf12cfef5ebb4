#include "practice/wordlist.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "base/charset.h"
#include "base/utf8.h"
#include "keyboard/keytable.h"

namespace wordlist {
namespace {

enum class Encoding { utf8, latin1, greek };

std::optional<Encoding> encodingOf(const std::string& affPath) {
  std::ifstream in(affPath, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("SET ", 0) != 0) continue;
    std::string name = line.substr(4);
    while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
    if (name == "UTF-8") return Encoding::utf8;
    if (name == "ISO8859-1") return Encoding::latin1;
    if (name == "ISO8859-7") return Encoding::greek;
    return std::nullopt;
  }
  // Hunspell reads a dictionary without SET as ISO8859-1.
  return Encoding::latin1;
}

// ISO 8859-7: Latin-1 below 0xB4, the Greek letters and their accents above.
char32_t fromGreek(uint8_t b) {
  if (b < 0xB4 || b == 0xB7 || b == 0xBB || b == 0xBD) return b;
  if (b == 0xD2 || b == 0xFF) return 0;
  return char32_t{0x0384} + char32_t{b} - char32_t{0xB4};
}

// The code points of a word, nothing when its bytes are not of the encoding.
std::optional<std::u32string> decode(const std::string& word, Encoding encoding) {
  std::u32string out;
  for (size_t i = 0; i < word.size();) {
    const auto lead = static_cast<uint8_t>(word[i]);
    if (encoding != Encoding::utf8 || lead < 0x80) {
      const char32_t c = encoding == Encoding::greek ? fromGreek(lead) : lead;
      if (c == 0) return std::nullopt;
      out.push_back(c);
      ++i;
      continue;
    }
    const std::optional<utf8::Decoded> d = utf8::decodeAt(word, i);
    if (!d || d->incomplete) return std::nullopt;
    out.push_back(d->codePoint);
    i += d->length;
  }
  return out;
}

// The word in the tutor's character set, when every letter has a code.
std::optional<std::string> inCharset(const std::u32string& word) {
  std::string out;
  bool letter = false;
  for (char32_t c : word) {
    if (!charset::isLetter(c)) return std::nullopt;
    std::optional<uint8_t> code = charset::fromCodePoint(c);
    for (char32_t plain = charset::withoutTonos(c); !code && plain != 0;
         plain = charset::withoutTonos(plain))
      code = charset::fromCodePoint(plain);
    // Only what the keyboard types (a Russian layout has no Latin letters).
    if (!code) return std::nullopt;
    const auto onKey = static_cast<int32_t>(charset::toCodePoint(*code));
    if (findEntry(onKey) < 0 && findLevel(onKey).key < 0) return std::nullopt;
    // A capital is a name or an abbreviation, not a word of the text.
    if (charset::toCodePoint(*code) != charset::lowerCase(charset::toCodePoint(*code)))
      return std::nullopt;
    letter = true;
    out.push_back(static_cast<char>(*code));
  }
  if (!letter) return std::nullopt;
  return out;
}

}  // namespace

std::string dictionaryFor(const std::vector<std::string>& languages, const std::string& dir) {
  std::error_code ec;
  for (const std::string& language : languages) {
    if (language.empty()) continue;
    // "ru" is ru_RU.dic; a three-letter code is tried as it is.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      const std::string file = entry.path().filename().string();
      if (entry.path().extension() == ".dic" &&
          (file.rfind(language + "_", 0) == 0 || file == language + ".dic"))
        return entry.path().string();
    }
  }
  return {};
}

std::vector<std::string> wordsOf(const std::string& dicPath, size_t count) {
  std::vector<std::string> words;
  const std::filesystem::path dic(dicPath);
  std::filesystem::path aff = dic;
  aff.replace_extension(".aff");
  const std::optional<Encoding> encoding = encodingOf(aff.string());
  std::ifstream in(dicPath, std::ios::binary);
  if (!encoding || !in || count == 0) return words;
  in.seekg(0, std::ios::end);
  const auto size = static_cast<int64_t>(in.tellg());
  if (size <= 0) return words;
  // Tries at even steps through the file, each reading the first whole line
  // after its place (or the next line, where the steps are closer than the
  // lines): a few reads, however large the dictionary. The count line at
  // the start is no word and is passed over as one.
  const size_t tries = count * 2;
  std::string line;
  int64_t reached = 0;
  for (size_t t = 0; t < tries && words.size() < count; ++t) {
    const int64_t target = size * static_cast<int64_t>(t) / static_cast<int64_t>(tries);
    in.clear();
    if (target <= reached) {
      in.seekg(static_cast<std::streamoff>(reached));
    } else {
      in.seekg(static_cast<std::streamoff>(target));
      std::getline(in, line);  // the rest of the line the step fell in
    }
    if (!std::getline(in, line)) break;
    reached = static_cast<int64_t>(in.tellg());
    if (reached < 0) reached = size;
    const std::string stem = line.substr(0, line.find_first_of("/\t \r"));
    const std::optional<std::u32string> decoded = decode(stem, *encoding);
    if (!decoded) continue;
    if (const std::optional<std::string> word = inCharset(*decoded)) words.push_back(*word);
  }
  return words;
}

}  // namespace wordlist
