// Any bytes as a sample text or course file: the store must hold the lines a
// plain reading of the file gives (line feeds end lines, carriage returns are
// dropped, character 26 ends the text, lines are cut into pieces of 78, at
// most 1600 pieces, a NUL ends its piece, a UTF-8 file converted character by
// character as a reader sees them, with typographic punctuation as the
// keyboard types it), and the
// sentence, course and text modes must run on whatever it holds.

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/charset.h"
#include "base/cp437.h"
#include "base/graphemes.h"
#include "check.h"
#include "console/scripted.h"
#include "keyboard/keytable.h"
#include "practice/modes.h"
#include "practice/samples.h"

namespace {

constexpr size_t kMaxLines = sampleStore::kMaxLines;
constexpr size_t kMaxLength = sampleStore::kMaxLength;

// The code points of a text that is well-formed UTF-8, or nothing.
std::optional<std::u32string> strictUtf8(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    size_t more = 0;
    char32_t cp = 0;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      more = 1, cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      more = 2, cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      more = 3, cp = b & 0x07;
    } else {
      return std::nullopt;
    }
    if (more > 0 && i + more >= text.size()) return std::nullopt;  // cut short
    for (size_t k = 1; k <= more; ++k) {
      const auto c = static_cast<uint8_t>(text[i + k]);
      if ((c & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (c & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out.push_back(cp);
    i += more + 1;
  }
  return out;
}

// A character of a UTF-8 file as the console shows it. The glyphs of the
// codes that the screen takes as moves (bell, backspace, line feed, carriage
// return) cannot stand for themselves in a sample, and neither can anything
// CP437 lacks.
char fromUnicode(char32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  auto code = cp437::fromUnicode(cp);
  // A Greek vowel with its accent is typed without it.
  for (char32_t plain = charset::withoutTonos(cp); !code && plain != 0;
       plain = charset::withoutTonos(plain))
    code = cp437::fromUnicode(plain);
  if (!code || *code == 7 || *code == 8 || *code == 10 || *code == 13) return '?';
  return static_cast<char>(*code);
}

// The samples the file must give.
std::vector<std::string> expectedSamples(std::string_view file) {
  std::string text;
  size_t feeds = 0;
  for (char c : file) {
    if (c == 26) break;
    if (c == '\r') continue;
    text.push_back(c);
    // Reading stops after the line feed that ends the 1600th line at the
    // latest: the file counts as UTF-8 or not by what was read.
    if (c == '\n' && ++feeds == kMaxLines) break;
  }
  const auto codePoints = strictUtf8(text);
  bool converted = false;
  if (codePoints) {
    for (char32_t cp : *codePoints) converted = converted || cp >= 0x80;
  }

  // The file's lines, each in the console's character set.
  std::vector<std::string> lines(1);
  if (converted) {
    // Character by character as a reader sees them (Unicode's clusters,
    // composed, the invisible ones gone: the base layer's reading).
    graphemes::forEachComposed(text, [&](std::u32string_view cluster) {
      if (cluster.empty()) return;
      const char32_t cp = cluster[0];
      if (cluster.size() > 1) {
        lines.back().push_back('?');  // one character no key gives
      } else if (cp == '\n') {
        lines.emplace_back();
      } else if (const auto typed = cp437::typedForm(cp); !typed.empty()) {
        lines.back() += typed;  // curly quotes, dashes, the ellipsis, odd spaces
      } else {
        lines.back().push_back(fromUnicode(cp));
      }
    });
  } else {
    for (char c : text) {
      if (c == '\n') {
        lines.emplace_back();
      } else {
        lines.back().push_back(c);
      }
    }
  }
  // Every line but the last ended at a line feed; a last line that is empty
  // is no line at all.
  const bool lastEnded = lines.back().empty();
  if (lastEnded) lines.pop_back();

  std::vector<std::string> samples;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const bool endedByFeed = i + 1 < lines.size() || lastEnded;
    // Each piece is zero-terminated text: a NUL ends it.
    for (size_t at = 0; at < line.size(); at += kMaxLength) {
      const std::string piece = line.substr(at, kMaxLength);
      samples.push_back(piece.substr(0, piece.find('\0')));
    }
    // An empty line is an empty sample; the line feed after a line of a
    // multiple of 78 is read as one more.
    if (line.empty() || (line.size() % kMaxLength == 0 && endedByFeed)) samples.emplace_back();
  }
  if (samples.size() > kMaxLines) samples.resize(kMaxLines);
  return samples;
}

std::string printable(std::string_view s) {
  std::string out;
  for (char c : s) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 32 && b < 127) {
      out.push_back(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    }
  }
  return out;
}

void checkStore(const sampleStore& store, std::string_view file) {
  FUZZ_CHECK(store.lineCount() <= kMaxLines, "%u lines", store.lineCount());
  for (size_t i = 0; i < store.lineCount(); ++i) {
    const std::string& line = store.line(i);
    FUZZ_CHECK(line.size() <= kMaxLength, "line %zu has %zu characters", i, line.size());
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos, "line %zu holds a line end: %s", i,
               printable(line).c_str());
  }
  const auto expected = expectedSamples(file);
  FUZZ_CHECK(store.lineCount() == expected.size(), "%u lines, the file gives %zu",
             store.lineCount(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    FUZZ_CHECK(store.line(i) == expected[i], "line %zu is \"%s\", the file gives \"%s\"", i,
               printable(store.line(i)).c_str(), printable(expected[i]).c_str());
  }
}

// Runs a mode until its script is used up or it returns.
template <typename Run>
void practise(Run run) {
  try {
    run();
  } catch (const ScriptEnd&) {
  }
}

// The three modes that take their lines from a file, each typing its first
// line right, skipping one and leaving.
void runModes(std::istream& file, const std::string& first) {
  {
    ScriptedConsole console;
    console.script().key('c').type(first).key(' ').key(' ').key('x').key(13).key(27);
    coursePractice course(file, 1);
    course.loadSamples();
    practise([&] { course.run(); });
  }
  {
    ScriptedConsole console;
    console.script().randoms({0, 32767, 16384});
    console.script().type(first).key(' ').key('x').key(13).key(27);
    sentencePractice sentence(file);
    sentence.loadSamples();
    practise([&] { sentence.run(); });
  }
  {
    ScriptedConsole console;
    console.script().randoms({0});
    console.script().type("3").key(13).type(first).key(' ').key('x').key(13).key(27);
    textPractice text(file);
    text.loadSamples();
    practise([&] { text.run(); });
  }
}

}  // namespace

// The modes light keys and fingers on a keyboard of the letters and digits.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::istringstream layout(
      "0 1 2 3\n"
      "10 49 33 1 50 64 2 51 35 3 52 36 4 53 37 14 54 94 16 55 38 7 56 42 8 57 40 9 48 41 19\n"
      "   7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7\n"
      "13 97 65 4 98 66 1 99 67 2 100 68 2 101 69 2 102 70 1 103 71 1 104 72 6 105 73 7\n"
      "   106 74 6 107 75 7 108 76 8 109 77 6\n"
      "   14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14\n"
      "13 110 78 6 111 79 8 112 80 9 113 81 4 114 82 1 115 83 3 116 84 1 117 85 6\n"
      "   118 86 1 119 87 3 120 88 3 121 89 6 122 90 4\n"
      "   10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10\n"
      "0\n"
      "2 3 4 5 6 7 10 11 12 13\n");
  loadTemplate(layout);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  std::istringstream in{std::string(file)};
  sampleStore store(in);
  const int16_t loaded = store.loadSamples();
  FUZZ_CHECK(loaded == (store.lineCount() > 0 ? 1 : 0), "loadSamples gave %d for %u lines", loaded,
             store.lineCount());
  checkStore(store, file);

  // Read again from a stream left at its end: the same lines.
  store.setSource(in);
  store.loadSamples();
  checkStore(store, file);

  runModes(in, store.lineCount() > 0 ? store.line(0) : std::string());
  return 0;
}
