#include "practice/wordlist.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <utility>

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

// Words in the tutor's character set, when every letter has a code on a
// key of the loaded keyboard. What each code point gives is looked up once:
// a dictionary's forms are many, its letters few.
class Typeable {
 public:
  std::optional<std::string> word(const std::u32string& letters) {
    std::string out;
    for (char32_t c : letters) {
      auto at = codes_.find(c);
      if (at == codes_.end()) at = codes_.emplace(c, codeOf(c)).first;
      if (at->second < 0) return std::nullopt;
      out.push_back(static_cast<char>(at->second));
    }
    if (out.empty()) return std::nullopt;
    return out;
  }

 private:
  static int16_t codeOf(char32_t c) {
    if (!charset::isLetter(c)) return -1;
    std::optional<uint8_t> code = charset::fromCodePoint(c);
    for (char32_t plain = charset::withoutTonos(c); !code && plain != 0;
         plain = charset::withoutTonos(plain))
      code = charset::fromCodePoint(plain);
    // Only what the keyboard types (a Russian layout has no Latin letters).
    if (!code) return -1;
    const auto onKey = static_cast<int32_t>(charset::toCodePoint(*code));
    if (findEntry(onKey) < 0 && findLevel(onKey).key < 0) return -1;
    // A capital is a name or an abbreviation, not a word of the text.
    if (charset::toCodePoint(*code) != charset::lowerCase(charset::toCodePoint(*code))) return -1;
    return *code;
  }
  std::unordered_map<char32_t, int16_t> codes_;
};

// Forms longer than this are no words a drill line wants.
constexpr size_t kLongestForm = 16;

// One affix rule of a hunspell .aff file: take `strip` off the stem's end
// (or start, for a prefix), add `add`, where the stem matches `condition`.
struct AffixRule {
  std::u32string strip, add;
  // The condition, one element a character: the characters that match
  // there (any when empty) and whether the set is negated ([^...]).
  std::vector<std::pair<std::u32string, bool>> condition;
};

struct AffixClass {
  bool prefix = false;
  bool crossProduct = false;
  std::vector<AffixRule> rules;
};

bool matches(const AffixRule& rule, const std::u32string& stem, bool prefix) {
  const size_t n = rule.condition.size();
  if (n > stem.size()) return false;
  for (size_t i = 0; i < n; ++i) {
    const char32_t c = prefix ? stem[i] : stem[stem.size() - n + i];
    const auto& [set, negated] = rule.condition[i];
    if (set.empty()) continue;
    const bool in = set.find(c) != std::u32string::npos;
    if (in == negated) return false;
  }
  if (rule.strip.size() >= stem.size()) return false;
  return prefix ? stem.compare(0, rule.strip.size(), rule.strip) == 0
                : stem.compare(stem.size() - rule.strip.size(), rule.strip.size(), rule.strip) == 0;
}

std::u32string applied(const AffixRule& rule, const std::u32string& stem, bool prefix) {
  if (prefix) return rule.add + stem.substr(rule.strip.size());
  return stem.substr(0, stem.size() - rule.strip.size()) + rule.add;
}

// The prefix and suffix rules of an .aff file, by flag. Flags are single
// characters (the default FLAG), two (FLAG long) or numbers (FLAG num);
// flags that stand for a set of flags (AF) are read as that set.
class AffixRules {
 public:
  bool empty() const { return classes_.empty(); }

  void setFlagType(std::string type) { flagType_ = std::move(type); }
  void addAlias(std::string flags) { aliases_.push_back(std::move(flags)); }
  AffixClass& classOf(const std::string& flag) { return classes_[flag]; }

  std::vector<std::string> flagsOf(const std::string& text) const {
    std::string flags = text;
    // With AF lines a stem's flags are the number of one of them.
    if (!aliases_.empty() && !flags.empty() &&
        std::all_of(flags.begin(), flags.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      // A number too long to hold names no alias: the flags are read as
      // they stand.
      size_t n = 0;
      const auto [end, error] = std::from_chars(flags.data(), flags.data() + flags.size(), n);
      if (error == std::errc{} && n >= 1 && n <= aliases_.size()) flags = aliases_[n - 1];
    }
    std::vector<std::string> out;
    if (flagType_ == "long") {
      for (size_t i = 0; i + 1 < flags.size(); i += 2) out.push_back(flags.substr(i, 2));
    } else if (flagType_ == "num") {
      for (size_t i = 0; i < flags.size();) {
        const size_t comma = std::min(flags.find(',', i), flags.size());
        out.push_back(flags.substr(i, comma - i));
        i = comma + 1;
      }
    } else if (flagType_ == "UTF-8") {
      for (size_t i = 0; i < flags.size();) {
        const std::optional<utf8::Decoded> d = utf8::decodeAt(flags, i);
        const size_t length = d && !d->incomplete ? d->length : 1;
        out.push_back(flags.substr(i, length));
        i += length;
      }
    } else {
      for (char c : flags) out.emplace_back(1, c);
    }
    return out;
  }

  // The forms the flags give the stem: each suffix, each prefix, and each
  // prefix with each suffix where both may be combined.
  std::vector<std::u32string> forms(const std::u32string& stem, const std::string& flagText) const {
    std::vector<std::u32string> out;
    std::vector<std::pair<std::u32string, const AffixClass*>> suffixed;
    std::vector<const AffixClass*> prefixes;
    for (const std::string& flag : flagsOf(flagText)) {
      const auto at = classes_.find(flag);
      if (at == classes_.end()) continue;
      const AffixClass& c = at->second;
      if (c.prefix) {
        prefixes.push_back(&c);
        continue;
      }
      for (const AffixRule& r : c.rules)
        if (matches(r, stem, false)) {
          out.push_back(applied(r, stem, false));
          if (c.crossProduct) suffixed.emplace_back(out.back(), &c);
        }
    }
    for (const AffixClass* p : prefixes)
      for (const AffixRule& r : p->rules) {
        if (matches(r, stem, true)) out.push_back(applied(r, stem, true));
        if (!p->crossProduct) continue;
        for (const auto& [form, suffix] : suffixed)
          if (matches(r, form, true)) out.push_back(applied(r, form, true));
      }
    return out;
  }

 private:
  std::string flagType_;
  std::vector<std::string> aliases_;
  std::unordered_map<std::string, AffixClass> classes_;
};

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

// The condition of a rule ("[^аеи]я", ".", "[лнртв]ый") as one set a
// character.
std::vector<std::pair<std::u32string, bool>> conditionOf(const std::u32string& text) {
  std::vector<std::pair<std::u32string, bool>> out;
  if (text == U".") return out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'[') {
      const size_t close = text.find(U']', i);
      if (close == std::u32string::npos) break;
      const bool negated = i + 1 < close && text[i + 1] == U'^';
      const size_t from = i + (negated ? 2 : 1);
      out.emplace_back(text.substr(from, close - from), negated);
      i = close;
    } else if (text[i] == U'.') {
      out.emplace_back(std::u32string(), false);
    } else {
      out.emplace_back(std::u32string(1, text[i]), false);
    }
  }
  return out;
}

AffixRules readAffixes(const std::string& affPath, Encoding encoding) {
  AffixRules rules;
  std::ifstream in(affPath, std::ios::binary);
  auto decoded = [encoding](const std::string& text) {
    return text == "0" ? std::u32string() : decode(text, encoding).value_or(std::u32string());
  };
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = fields(line);
    if (f.size() == 2 && f[0] == "FLAG") rules.setFlagType(f[1]);
    if (f.size() == 2 && f[0] == "AF") {
      // The count line of the aliases, which are numbered from 1.
      if (!std::all_of(f[1].begin(), f[1].end(), [](char c) { return c >= '0' && c <= '9'; }))
        rules.addAlias(f[1]);
      continue;
    }
    if (f.size() < 4 || (f[0] != "SFX" && f[0] != "PFX")) continue;
    AffixClass& c = rules.classOf(f[1]);
    c.prefix = f[0] == "PFX";
    // "SFX A Y 12" opens the class; "SFX A strip add condition" is a rule.
    if (f.size() == 4 && (f[2] == "Y" || f[2] == "N") &&
        std::all_of(f[3].begin(), f[3].end(), [](char d) { return d >= '0' && d <= '9'; })) {
      c.crossProduct = f[2] == "Y";
      continue;
    }
    AffixRule r;
    r.strip = decoded(f[2]);
    // A rule's own continuation flags ("add/FLAGS") are left aside.
    r.add = decoded(f[3].substr(0, f[3].find('/')));
    r.condition = conditionOf(f.size() > 4 ? decoded(f[4]) : std::u32string(U"."));
    c.rules.push_back(std::move(r));
  }
  return rules;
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

namespace {

// The stems of a dictionary taken at `stems` even steps through the file,
// each the first whole line after its place (or the next line, where the
// steps are closer than the lines): a few reads, however large the
// dictionary. The count line at the start is no word and is passed over.
template <typename Visit>
void stepThrough(std::ifstream& in, int64_t size, size_t stems, Visit visit) {
  const size_t tries = stems * 2;
  std::string line;
  int64_t reached = 0;
  size_t taken = 0;
  for (size_t t = 0; t < tries && taken < stems; ++t) {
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
    if (visit(line)) ++taken;
  }
}

}  // namespace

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
  const AffixRules rules = readAffixes(aff.string(), *encoding);
  std::unordered_set<std::string> seen;
  Typeable typeable;
  // A stem and its forms; false for a line with no stem.
  auto expand = [&](const std::string& line, std::vector<std::string>& out) {
    const size_t slash = line.find('/');
    const std::optional<std::u32string> stem =
        decode(line.substr(0, line.find_first_of("/\t \r")), *encoding);
    if (!stem || stem->empty()) return false;
    auto keep = [&](const std::u32string& form) {
      if (form.size() > kLongestForm) return;
      if (std::optional<std::string> w = typeable.word(form); w && seen.insert(*w).second)
        out.push_back(std::move(*w));
    };
    keep(*stem);
    if (slash != std::string::npos && !rules.empty()) {
      const size_t flagsEnd = line.find_first_of("\t \r", slash);
      const std::string flags = line.substr(
          slash + 1, flagsEnd == std::string::npos ? std::string::npos : flagsEnd - slash - 1);
      for (const std::u32string& form : rules.forms(*stem, flags)) keep(form);
    }
    return true;
  };
  // How many words a stem gives, from a few stems through the file, sets
  // how many stems make the count.
  constexpr size_t kProbe = 64;
  std::vector<std::string> probe;
  size_t probed = 0;
  stepThrough(in, size, kProbe, [&](const std::string& line) {
    const bool stem = expand(line, probe);
    probed += stem ? 1 : 0;
    return stem;
  });
  seen.clear();
  const double perStem =
      probed == 0 ? 1.0
                  : std::max(1.0, static_cast<double>(probe.size()) / static_cast<double>(probed));
  const auto stems = static_cast<size_t>(static_cast<double>(count) / perStem) + 1;
  stepThrough(in, size, stems, [&](const std::string& line) { return expand(line, words); });
  // Spread evenly over the dictionary's order, so that every letter's
  // words stay in however many are kept.
  if (words.size() > count) {
    std::vector<std::string> spread;
    spread.reserve(count);
    for (size_t i = 0; i < count; ++i) spread.push_back(std::move(words[i * words.size() / count]));
    words = std::move(spread);
  }
  return words;
}

}  // namespace wordlist
