#pragma once
// The statistics database's schema as the ordered steps that made it: step
// N brings a database of version N - 1 to version N, and a new database
// (version 0) goes through all of them. A change to the schema is one more
// step at the end of the list in schema.cpp and kSchemaVersion one higher;
// the steps before it are never changed, since databases out there were made
// by them.

struct sqlite3;

namespace stats {

// The schema this program writes; kept in PRAGMA user_version.
inline constexpr int kSchemaVersion = 9;
// From this version on each line has a UUID and a mark of whether the class
// server has it.
inline constexpr int kLineIdsVersion = 3;
// From this version on the characters of the strikes are code points (before:
// code page 437 codes).
inline constexpr int kCodePointVersion = 4;
// From this version on the `days` table keeps each day's lines, keys and
// seconds (kept by a trigger as lines come), and the best speed and accuracy
// have indexes of their own.
inline constexpr int kDayTotalsVersion = 5;
// From this version on each line keeps its learner, server and class, and
// why the server refused it.
inline constexpr int kLineOwnerVersion = 6;

// From this version on the speed tests are kept in `tests`, one row a test
// with its strikes packed in a blob.
inline constexpr int kTestsVersion = 7;
// From this version on each test keeps its learner, server and class, and
// why the server refused it.
inline constexpr int kTestOwnerVersion = 8;

// From this version on the results of exams are kept in `exam_results`, one
// row a result with its owner, its strikes packed as a test's.
inline constexpr int kExamResultsVersion = 9;

namespace schema {

// Brings the database from version `from` to version `to` (at most
// kSchemaVersion), running each step between in order, and records the
// version; nothing when they are equal. Runs inside the caller's
// transaction, which keeps a half-done migration out of the file. False when
// a step failed (sqlite3_errmsg of db says why).
bool migrate(sqlite3* db, int from, int to = kSchemaVersion);

}  // namespace schema
}  // namespace stats
