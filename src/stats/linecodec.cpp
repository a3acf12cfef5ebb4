/*
 * Turns practised lines and their strikes into store columns and export values and back, driven by
 * two tables with one row a column. The column lists, the binder and the readers walk these tables
 * in the same order and with the same tests, so the SQL text and the column indexes agree. A
 * line's values cross as a variant, and whole numbers read back are held within the member's
 * range. Exports also draw on exportFiguresOf, which recounts a line that was not finished.
 */
#include "stats/linecodec.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/cp437.h"
#include "stats/store.h"

namespace stats {

namespace {

struct EndName {
  LineEnd end;
  std::string_view text;
};
constexpr std::array kEndNames{EndName{LineEnd::done, "done"}, EndName{LineEnd::escaped, "escaped"},
                               EndName{LineEnd::skipped, "skipped"}};

}  // namespace

std::string_view endText(LineEnd end) {
  for (const EndName& e : kEndNames)
    if (e.end == end) return e.text;
  // A value with no row is written as the first row's text, the same end that endOf gives for an
  // unknown text.
  return kEndNames[0].text;
}

LineEnd endOf(std::string_view text) {
  for (const EndName& e : kEndNames)
    if (e.text == text) return e.end;
  return LineEnd::done;
}

namespace linecodec {

namespace {

using As = Exported::As;

// A real is cut towards 0, so 2.9 gives 2 and -2.9 gives -2; a text gives 0.
int64_t wholeOf(const Value& v) {
  if (const auto* n = std::get_if<int64_t>(&v)) return *n;
  if (const auto* r = std::get_if<double>(&v)) {
    // Not a number fails both comparisons below and would reach the cast, which is undefined for
    // it.
    if (std::isnan(*r)) return 0;
    // The limit lies a little inside the 64-bit range (about 9.223e18), so the cast below only
    // sees reals that fit; anything from 9.2e18 up becomes the maximum.
    if (*r >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (*r <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(*r);
  }
  return 0;
}

// Clamps instead of wrapping: for uint32_t, -5 gives 0 and 5000000000 gives 4294967295. Both
// limits are compared as int64_t, so Whole must be a type whose range fits in one; uint64_t would
// not work here.
template <class Whole>
Whole held(const Value& v) {
  const int64_t n = wholeOf(v);
  if (n < static_cast<int64_t>(std::numeric_limits<Whole>::min()))
    return std::numeric_limits<Whole>::min();
  if (n > static_cast<int64_t>(std::numeric_limits<Whole>::max()))
    return std::numeric_limits<Whole>::max();
  return static_cast<Whole>(n);
}

// Infinity and not a number pass through unchanged into the line; secondsOf leaves them out at
// export.
double realOf(const Value& v) {
  if (const auto* r = std::get_if<double>(&v)) return *r;
  if (const auto* n = std::get_if<int64_t>(&v)) return static_cast<double>(*n);
  return 0;
}

// A number where a text belongs gives an empty text, which endOf in turn reads as done.
std::string textOf(const Value& v) {
  if (const auto* t = std::get_if<std::string>(&v)) return *t;
  return {};
}

Exported number(uint32_t n) { return {As::number, std::to_string(n)}; }
Exported number(const std::optional<uint32_t>& n) {
  return n ? number(*n) : Exported{As::nothing, {}};
}
Exported text(std::string s) { return {As::text, std::move(s)}; }

// The first and the last second that a four-digit year can show.
constexpr int64_t kFirstSecond = -62'167'219'200;  // 0000-01-01T00:00:00Z
constexpr int64_t kLastSecond = 253'402'300'799;   // 9999-12-31T23:59:59Z

// ISO 8601 in UTC; nothing for a time no four-digit year holds.
Exported isoTime(int64_t utc) {
  if (utc < kFirstSecond || utc > kLastSecond) return {};
  const int64_t day = dayOf(utc);
  // Relies on dayOf rounding down, which keeps t within 0..86399 before 1970 too: for utc -1 the
  // day is -1 and t is 86399, shown as T23:59:59Z.
  const int64_t t = utc - day * kDaySeconds;
  char clock[16];
  std::snprintf(clock, sizeof clock, "T%02d:%02d:%02dZ", static_cast<int>(t / 3600),
                static_cast<int>(t / 60 % 60), static_cast<int>(t % 60));
  return text(dateText(day) + clock);
}

// Seconds to the millisecond; nothing for what a database may hold but no
// line can take: infinity, not a number, below 0, or past the 32-bit
// seconds every time of the tutor is counted in (136 years).
Exported secondsOf(double s) {
  constexpr double kMostSeconds = 4294967295.0;
  // Written as a negated test so that not a number, for which every comparison is false, is turned
  // away as well.
  if (!(s >= 0 && s <= kMostSeconds)) return {};
  char out[32];
  std::snprintf(out, sizeof out, "%.3f", s);
  return {As::number, out};
}

// The words a minute every other tutor shows: five keys make a word. None
// where the line has no keys a minute.
std::optional<uint32_t> standardWpm(const std::optional<uint32_t>& keysPerMinute) {
  if (!keysPerMinute) return std::nullopt;
  // Whole division drops the rest: 234 keys a minute give 46 words.
  return *keysPerMinute / 5;
}

// A field of a line that is a whole number, read and written as it is.
#define MORVANE_WHOLE(member)                                                  \
  [](const LineRecord& l) -> Value { return static_cast<int64_t>(l.member); }, \
      [](LineRecord& l, const Value& v) { l.member = held<decltype(l.member)>(v); }

// The columns of a line, in the order they are stored and exported.
const Field kFields[] = {
    {"when_utc", Kind::integer, "INTEGER", "bigint", MORVANE_WHOLE(whenUtc),
     [](const LineRecord& l, const ExportFigures&) { return isoTime(l.whenUtc); }, "when"},
    {"mode", Kind::text, "TEXT", "text", [](const LineRecord& l) -> Value { return l.mode; },
     [](LineRecord& l, const Value& v) { l.mode = textOf(v); },
     [](const LineRecord& l, const ExportFigures&) { return text(l.mode); }, nullptr},
    {"course_line", Kind::integer, "INTEGER", "integer", MORVANE_WHOLE(courseLine),
     [](const LineRecord& l, const ExportFigures&) {
       return Exported{As::number, std::to_string(l.courseLine)};
     },
     nullptr},
    {"keys", Kind::integer, "INTEGER", "integer", MORVANE_WHOLE(keys),
     [](const LineRecord&, const ExportFigures& f) { return number(f.keys); }, nullptr},
    {"errors", Kind::integer, "INTEGER", "integer", MORVANE_WHOLE(errors),
     [](const LineRecord&, const ExportFigures& f) { return number(f.errors); }, nullptr},
    {"seconds", Kind::real, "REAL", "double precision",
     [](const LineRecord& l) -> Value { return l.seconds; },
     [](LineRecord& l, const Value& v) { l.seconds = realOf(v); },
     [](const LineRecord& l, const ExportFigures&) { return secondsOf(l.seconds); }, nullptr},
    {"keys_per_minute", Kind::integer, "INTEGER", "integer", MORVANE_WHOLE(keysPerMinute),
     [](const LineRecord&, const ExportFigures& f) { return number(f.keysPerMinute); }, nullptr},
    {"accuracy", Kind::integer, "INTEGER", "integer", MORVANE_WHOLE(accuracy),
     [](const LineRecord&, const ExportFigures& f) { return number(f.accuracy); }, nullptr},
    {"wpm", Kind::integer, "INTEGER", "integer", MORVANE_WHOLE(wordsPerMinute),
     [](const LineRecord&, const ExportFigures& f) { return number(f.wordsPerMinute); }, nullptr},
    {"wpm5", Kind::integer, nullptr, nullptr, nullptr, nullptr,
     [](const LineRecord&, const ExportFigures& f) { return number(standardWpm(f.keysPerMinute)); },
     nullptr},
    {"words", Kind::integer, "INTEGER", "integer", MORVANE_WHOLE(words),
     [](const LineRecord& l, const ExportFigures&) { return number(l.words); }, nullptr},
    {"ended", Kind::text, "TEXT", "text",
     [](const LineRecord& l) -> Value { return std::string(endText(l.end)); },
     [](LineRecord& l, const Value& v) { l.end = endOf(textOf(v)); },
     [](const LineRecord& l, const ExportFigures&) { return text(std::string(endText(l.end))); },
     nullptr},
    // How many keys were struck, for the sums of the local screens.
    {"strikes", Kind::integer, "INTEGER", nullptr,
     [](const LineRecord& l) -> Value { return static_cast<int64_t>(l.strikes.size()); }, nullptr,
     nullptr, nullptr},
};
#undef MORVANE_WHOLE

// The order here is that of strikeColumns() and readStrike(). The flag marks the columns that hold
// characters, so a stored ms of 225 stays 225 while a typed 225 may be turned from code page 437.
const StrikeField kStrikeFields[] = {
    {"expected", "INTEGER", "integer[]", true,
     [](const KeyStrike& k) { return static_cast<int64_t>(k.expected); },
     [](KeyStrike& k, int64_t v) { k.expected = held<char32_t>(v); }},
    {"typed", "INTEGER", "integer[]", true,
     [](const KeyStrike& k) { return static_cast<int64_t>(k.typed); },
     [](KeyStrike& k, int64_t v) { k.typed = held<char32_t>(v); }},
    {"ms", "INTEGER", "integer[]", false,
     [](const KeyStrike& k) { return static_cast<int64_t>(k.ms); },
     [](KeyStrike& k, int64_t v) { k.ms = held<uint32_t>(v); }},
};

}  // namespace

ExportFigures exportFiguresOf(const LineRecord& r) {
  ExportFigures f;
  if (r.end == LineEnd::done) {
    f.keys = r.keys;
    f.errors = r.errors;
    f.accuracy = r.accuracy;
    f.keysPerMinute = r.keysPerMinute;
    f.wordsPerMinute = r.wordsPerMinute;
    return f;
  }
  // The stored keys and errors are not used from here on; both are counted from the strikes, and
  // the two speeds stay empty.
  f.keys = held<uint32_t>(static_cast<int64_t>(r.strikes.size()));
  for (const auto& k : r.strikes)
    if (k.typed != k.expected) ++f.errors;
  // The product is taken in 64 bits, as 32 would overflow from 42949673 right keys on. The result
  // is rounded down: 7 keys with 2 errors give 500 / 7, so 71. With no keys the accuracy stays 0.
  if (f.keys > 0) f.accuracy = static_cast<uint32_t>(uint64_t{f.keys - f.errors} * 100 / f.keys);
  return f;
}

std::span<const Field> fields() { return kFields; }
std::span<const StrikeField> strikeFields() { return kStrikeFields; }

// A row needs both a getter and a column type for the place. So wpm5, which has neither, is stored
// nowhere, and strikes, which has no server type, is stored only locally.
bool storedIn(const Field& f, Place place) {
  return f.get != nullptr && (place == Place::local ? f.sqliteType : f.serverType) != nullptr;
}

// The strikes column is written but has no setter, so the list of columns read back is shorter
// than the list of those stored. A statement built with one list must not be used with the indexes
// of the other.
bool readFrom(const Field& f, Place place) { return storedIn(f, place) && f.set != nullptr; }

std::string columns(Place place, bool readBack) {
  std::string out;
  for (const Field& f : kFields) {
    if (!(readBack ? readFrom(f, place) : storedIn(f, place))) continue;
    if (!out.empty()) out += ", ";
    out += f.name;
  }
  return out;
}

std::string strikeColumns() {
  std::string out;
  for (const StrikeField& f : kStrikeFields) {
    if (!out.empty()) out += ", ";
    out += f.name;
  }
  return out;
}

// Parameters must stand in the order of columns(Place::local, false). The index moves on only for
// stored fields, so a row that is skipped leaves no gap.
int bindLine(sql::Statement& statement, int first, const LineRecord& line) {
  int index = first;
  for (const Field& f : kFields) {
    if (!storedIn(f, Place::local)) continue;
    // The visit picks the bindIndex overload for the type the variant holds. The value itself is a
    // temporary that ends with this statement.
    std::visit([&](const auto& v) { statement.bindIndex(index, v); }, f.get(line));
    ++index;
  }
  return index;
}

// readFields chooses the fields and counts the columns; the function given to it only picks the
// statement's accessor that suits the field's kind.
int readLine(const sql::Statement& statement, int first, LineRecord& line) {
  return readFields(Place::local, first, line, [&](int column, Kind kind) -> Value {
    switch (kind) {
      case Kind::integer:
        return statement.int64(column);
      case Kind::real:
        return statement.real(column);
      case Kind::text:
        break;
    }
    return statement.text(column);
  });
}

// Codes below 128 are the same in both sets and need no turning. With cp437Codes set, 225 becomes
// 223 (ß); without it, 225 is already a code point and stays. Other values are only held to the
// range, so a negative one becomes 0.
char32_t storedCharacter(int64_t stored, bool cp437Codes) {
  if (cp437Codes && stored >= 128 && stored <= 255)
    return cp437::toUnicode(static_cast<uint8_t>(stored));
  return held<char32_t>(stored);
}

KeyStrike readStrike(const sql::Statement& statement, int first, bool cp437Codes) {
  KeyStrike k;
  int column = first;
  for (const StrikeField& f : kStrikeFields) {
    const int64_t v = statement.int64(column++);
    // The conversion comes before the setter, which knows nothing of the database's version and
    // only clamps.
    f.set(k, f.character ? static_cast<int64_t>(storedCharacter(v, cp437Codes)) : v);
  }
  return k;
}

}  // namespace linecodec
}  // namespace stats
