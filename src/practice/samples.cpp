#include "practice/samples.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "base/charset.h"
#include "base/cp437.h"
#include "base/graphemes.h"
#include "base/utf8.h"

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfText = 26;

// The first 1600 samples of any file lie within this many bytes: a sample
// holds at most 78 characters of at most 4 UTF-8 bytes each and consumes at
// most one line feed; a byte-order mark may come before them.
constexpr size_t kReadLimit = sampleStore::kMaxLines * (sampleStore::kMaxLength * 4 + 1) + 3;

struct RawText {
  std::string bytes;
  bool cut = false;  // reading stopped at kReadLimit, perhaps inside a character
};

// The file's text up to character 26, carriage returns dropped, read only as
// far as the first 1600 samples can reach.
RawText readText(std::istream& in) {
  RawText raw;
  size_t feeds = 0;
  std::array<char, 4096> chunk{};
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<size_t>(in.gcount());
    for (size_t i = 0; i < got; ++i) {
      const char c = chunk[i];
      if (c == kEndOfText) return raw;
      if (c == kCarriageReturn) continue;
      raw.bytes.push_back(c);
      // Each line feed ends at least one sample.
      if (c == kLineFeed && ++feeds == sampleStore::kMaxLines) return raw;
      if (raw.bytes.size() == kReadLimit) {
        raw.cut = true;
        return raw;
      }
    }
  }
  return raw;
}

// The text in the tutor's character set when it is UTF-8 with characters beyond ASCII (as a
// modern editor saves it); nothing when it is to be taken byte for byte.
// A text cut short by the read limit may end inside a character, which is
// dropped: it lies beyond the last sample anyway.
std::optional<std::string> fromUtf8(std::string_view text, bool cut) {
  bool beyondAscii = false;
  for (size_t i = 0; i < text.size();) {
    const auto d = utf8::decodeAt(text, i);
    if (!d || (d->incomplete && !cut)) return std::nullopt;
    if (d->codePoint >= 0x80) beyondAscii = true;
    i += d->length;
  }
  if (!beyondAscii) return std::nullopt;

  std::string converted;
  converted.reserve(text.size());
  // Character by character as the reader sees them: composed first, so that
  // e with a combining accent is the é a key gives; what is never seen (a
  // zero-width space, a direction mark, the byte-order mark) is dropped.
  graphemes::forEachComposed(text, [&](std::u32string_view cluster) {
    if (cluster.empty()) return;
    // A letter with an accent no character has, an emoji family: one
    // character to the reader, one question mark to type.
    if (cluster.size() > 1) {
      converted.push_back('?');
      return;
    }
    const char32_t c = cluster[0];
    // Curly quotes, dashes and the like become what the keyboard types.
    if (const std::string_view typed = cp437::typedForm(c); !typed.empty()) {
      converted += typed;
      return;
    }
    // A character the character set lacks becomes a question mark, which can be typed; so does
    // the glyph of a code that the screen takes as a move (bell, backspace, line feed, return).
    std::optional<uint8_t> code = charset::fromCodePoint(c);
    // ΐ without its tonos is ϊ, which may lack a key too: then ι.
    for (char32_t plain = charset::withoutTonos(c); !code && plain != 0;
         plain = charset::withoutTonos(plain))
      code = charset::fromCodePoint(plain);
    const bool move = c >= 0x80 && code && (*code == 7 || *code == 8 || *code == 10 || *code == 13);
    converted.push_back(static_cast<char>(move || !code ? '?' : *code));
  });
  return converted;
}

}  // namespace

int16_t sampleStore::loadSamples() {
  if (reload_ == 0) return 1;
  lines_.clear();
  // The stream is shared with another mode, which may have left it at its
  // end or failed; each load reads the file from its start.
  source_->clear();
  source_->seekg(0);

  RawText raw = readText(*source_);
  const std::optional<std::string> converted = fromUtf8(raw.bytes, raw.cut);
  if (!converted) {
    // Bytes beyond ASCII are code page 437, which the character set holds
    // unless a keyboard took their codes.
    for (char& c : raw.bytes) {
      const auto byte = static_cast<uint8_t>(c);
      if (byte >= 128)
        c = static_cast<char>(charset::fromCodePoint(cp437::toUnicode(byte)).value_or('?'));
    }
  }
  const std::string_view text = converted ? std::string_view(*converted) : raw.bytes;

  // Pieces of at most 78 characters, each ending at a line feed (taken, not
  // stored) or after its 78th character; a line of 78 is thus followed by an
  // empty piece for its line feed. A line feed that ends the text adds no
  // empty piece. The pieces are cut after the conversion, so a line that an
  // expanded ellipsis makes longer than 78 is cut like any other.
  size_t p = 0;
  while (p < text.size() && lines_.size() < kMaxLines) {
    std::string piece;
    while (p < text.size() && piece.size() < kMaxLength) {
      const char c = text[p++];
      if (c == kLineFeed) break;
      piece.push_back(c);
    }
    // A stored line is zero-terminated text: a NUL ends it, and whatever
    // follows in the same piece is not part of the sample.
    if (const size_t nul = piece.find('\0'); nul != std::string::npos) piece.resize(nul);
    lines_.push_back(std::move(piece));
  }
  reload_ = 0;
  return lines_.empty() ? 0 : 1;
}

void sampleStore::setSource(std::istream& source) {
  source_ = &source;
  reload_ = 1;
}
