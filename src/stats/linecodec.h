#pragma once
// A practised line's fields, listed once: their columns in the local store
// and on a class server, how each is read and written, and how it is
// exported. The local writer and reader, the outbox, the sender, the server
// reader and both exports go through these tables, so a new field is one
// row here and one schema step in each store (the tests compare both
// schemas with the tables).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "stats/sql.h"
#include "stats/stats.h"

namespace stats {

// How a line's end is written in both stores and the exports.
std::string_view endText(LineEnd end);
// The end a text names; a text that names none (a damaged row) reads as a
// finished line.
LineEnd endOf(std::string_view text);

namespace linecodec {

// A value as the stores hold it: a whole number, a real or a text.
using Value = std::variant<int64_t, double, std::string>;
enum class Kind { integer, real, text };

// The figures a line is exported with. A line left before its end (Esc,
// Enter) was scored as if the rest had been typed wrong in no time: for it
// the keys and errors are those of the keys struck, and it has no speed.
struct ExportFigures {
  uint32_t keys = 0, errors = 0, accuracy = 0;
  std::optional<uint32_t> keysPerMinute, wordsPerMinute;
};
ExportFigures exportFiguresOf(const LineRecord& line);

// An exported value: a number written as it is, a text the format escapes,
// or nothing (an empty CSV field, JSON null).
struct Exported {
  enum class As { number, text, nothing };
  As as = As::nothing;
  std::string text;
};

struct Field {
  const char* name;  // the column in both stores, and the export's name
  Kind kind;
  const char* sqliteType;  // in the local lines table; nullptr: not stored there
  const char* serverType;  // on a class server; nullptr: not stored there
  // Reads the value off a line; nullptr for a column only exported.
  Value (*get)(const LineRecord&);
  // Writes a value read from a store into a line: a number beyond the
  // field's range is held at its ends, a text where a number belongs is 0.
  // nullptr for a column worked out from the line's other fields, never
  // read back.
  void (*set)(LineRecord&, const Value&);
  // The exported value; nullptr: not exported.
  Exported (*exported)(const LineRecord&, const ExportFigures&);
  const char* exportName;  // the export's column, where it is not `name`
};

// The fields of one strike: columns of the local strikes table (one row a
// strike), arrays of a line's row on a class server (one element a strike).
struct StrikeField {
  const char* name;
  const char* sqliteType;
  const char* serverType;
  bool character;  // a code point, exported as the character (nothing for 0)
  int64_t (*get)(const KeyStrike&);
  void (*set)(KeyStrike&, int64_t);
};

// In the order of both stores' inserts and of the export's columns.
std::span<const Field> fields();
std::span<const StrikeField> strikeFields();

// A time as exported (ISO 8601, UTC) and seconds as exported (to the
// millisecond), as the lines' own columns are: for other rows exported
// beside them (the speed tests).
Exported exportedTime(int64_t utc);
Exported exportedSeconds(double seconds);

enum class Place { local, server };
bool storedIn(const Field& f, Place place);
// Stored there and read back into a line.
bool readFrom(const Field& f, Place place);

// "a, b, c": the columns of the fields stored in `place` (`readBack`: only
// those read back into a line).
std::string columns(Place place, bool readBack);
// The same for the strike fields.
std::string strikeColumns();
// What a column's name is exported as.
inline const char* exportedName(const Field& f) {
  return f.exportName != nullptr ? f.exportName : f.name;
}

// Reads the fields read back from `place` into the line, in the order of
// columns(place, true): `read(column, kind)` gives the value of a column,
// from `first` on. Gives the next column's index.
template <class Read>
int readFields(Place place, int first, LineRecord& line, Read read) {
  int column = first;
  for (const Field& f : fields())
    if (readFrom(f, place)) f.set(line, read(column++, f.kind));
  return column;
}

// The local store. Binds each locally stored field of the line, from the
// parameter `first` on, and gives the next parameter's index.
int bindLine(sql::Statement& statement, int first, const LineRecord& line);
// Reads the fields read back locally from the columns from `first` on (in
// the order of columns(Place::local, true)); gives the next column's index.
int readLine(const sql::Statement& statement, int first, LineRecord& line);
// A strike from the columns from `first` on (in the order of
// strikeColumns()); `cp437Codes`: the database is of a version that kept
// the characters 128..255 as code page 437 codes.
KeyStrike readStrike(const sql::Statement& statement, int first, bool cp437Codes);
// A stored character as a code point.
char32_t storedCharacter(int64_t stored, bool cp437Codes);

}  // namespace linecodec
}  // namespace stats
