/*
 * Checks names and titles one decoded code point at a time, and answers with the fault as the end
 * of a sentence, or with an empty string when there is none. Both checks stop at the first bad
 * character and weigh the length only after the whole text is read, so a bad character is reported
 * before an excess of length.
 */
#include "classroom/classname.h"

#include "base/utf8.h"

namespace stats {

namespace {

bool control(char32_t c) { return c < 0x20 || c == 0x7F || utf8::isC1(c); }

// Marks and overrides of writing direction, and characters that take no
// room: either makes one name look like another, or reorders the report.
bool unseen(char32_t c) {
  return c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF || c == 0x180E;
}

bool blank(char32_t c) {
  return c == ' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

}  // namespace

std::string classNameFault(const std::string& name) {
  if (name.empty()) return "is empty";
  size_t count = 0;
  char32_t first = 0, last = 0;
  for (size_t i = 0; i < name.size();) {
    const auto d = utf8::decodeAt(name, i);
    // A length of 0 is refused too: the loop steps by it and would never end.
    if (!d || d->incomplete || d->length == 0) return "is not valid UTF-8";
    if (control(d->codePoint)) return "holds a control character";
    if (unseen(d->codePoint)) return "holds a direction mark or a zero-width character";
    if (count == 0) first = d->codePoint;
    last = d->codePoint;
    ++count;
    i += d->length;
  }
  // Code points are counted, not bytes: 64 letters of two bytes each pass.
  if (count > kClassNameLimit)
    return "is longer than " + std::to_string(kClassNameLimit) + " characters";
  // An empty name has already returned, so both ends are set; a name of one character is tested as
  // both.
  if (blank(first) || blank(last)) return "begins or ends with a blank";
  return {};
}

std::string titleFault(const std::string& title, size_t limit) {
  if (title.empty()) return "is empty";
  size_t count = 0;
  for (size_t i = 0; i < title.size(); ++count) {
    const auto d = utf8::decodeAt(title, i);
    if (!d || d->incomplete || d->length == 0) return "is not valid UTF-8";
    if (control(d->codePoint)) return "holds a control character";
    if (unseen(d->codePoint)) return "holds a direction mark or a zero-width character";
    i += d->length;
  }
  if (count > limit) return "is longer than " + std::to_string(limit) + " characters";
  return {};
}

}  // namespace stats
