/*
 * Walks the text one code point at a time, lets utf8proc say where a grapheme cluster ends, and
 * hands each finished cluster to the callback. A cluster is closed only when the first code point
 * of the next one is seen, so the last is passed after the loop. One composed string is reused for
 * every cluster, so a callback must copy what it wants to keep.
 */
#include "base/graphemes.h"

#include <utf8proc.h>

#include <string>
#include <vector>

#include "base/utf8.h"

namespace graphemes {
namespace {

constexpr auto kDecompose =
    static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE | UTF8PROC_IGNORE);
constexpr auto kCompose = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);

// The cluster's bytes decomposed, in canonical order and without the
// ignorable code points, then composed again.
void compose(std::string_view cluster, std::vector<utf8proc_int32_t>& buffer, std::u32string& out) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(cluster.data());
  const auto size = static_cast<utf8proc_ssize_t>(cluster.size());
  utf8proc_ssize_t n = 0;
  for (;;) {
    n = utf8proc_decompose(bytes, size, buffer.data(), static_cast<utf8proc_ssize_t>(buffer.size()),
                           kDecompose);
    // A result above the buffer's size is the length needed, so the buffer grows and the pass is
    // repeated; a negative one is an error and leaves the cluster empty.
    if (n < 0 || static_cast<size_t>(n) <= buffer.size()) break;
    buffer.resize(static_cast<size_t>(n));
  }
  out.clear();
  if (n <= 0) return;
  // Works in place and returns the new length: e and U+0301 go in as two and come out as one.
  n = utf8proc_normalize_utf32(buffer.data(), n, kCompose);
  for (utf8proc_ssize_t i = 0; i < n; ++i)
    out.push_back(static_cast<char32_t>(buffer[static_cast<size_t>(i)]));
}

}  // namespace

void forEachComposed(std::string_view text, const std::function<void(std::u32string_view)>& each) {
  std::vector<utf8proc_int32_t> buffer(64);
  std::u32string composed;
  utf8proc_int32_t state = 0;
  utf8proc_int32_t previous = -1;
  size_t start = 0, decoded = 0;
  const auto pass = [&](size_t end) {
    const std::string_view cluster = text.substr(start, end - start);
    if (cluster.size() == 1 && static_cast<unsigned char>(cluster[0]) < 0x80) {
      composed.assign(1, static_cast<char32_t>(cluster[0]));
    } else {
      compose(cluster, buffer, composed);
    }
    each(composed);
    start = end;
  };
  for (size_t i = 0; i < text.size();) {
    const auto d = utf8::decodeAt(text, i);
    if (!d || d->incomplete) break;
    const auto c = static_cast<utf8proc_int32_t>(d->codePoint);
    if (previous >= 0 && utf8proc_grapheme_break_stateful(previous, c, &state)) pass(i);
    previous = c;
    i += d->length;
    decoded = i;
  }
  // previous is still -1 when nothing was decoded, so an empty text makes no call.
  if (previous >= 0) pass(decoded);
}

}  // namespace graphemes
