/*
 * Turns finished speed tests into rows of the `tests` table and reads them back as records, bests
 * and summaries. Writing goes through one immediate transaction, with the strikes packed into a
 * single blob; reading takes the same column order back through readTest. The queries first open
 * the store for reading and stop when its schema has no `tests` table. Tests count as one kind
 * when unit, length and text all match.
 */
#include "stats/speedtests.h"

#include <array>

#include "stats/failures.h"
#include "stats/store.h"

namespace stats {

const char* unitText(TestKind::Unit unit) {
  return unit == TestKind::Unit::seconds ? "seconds" : "words";
}

std::string kindText(const TestKind& kind) {
  return std::to_string(kind.length) + " " + unitText(kind.unit) + " of " + kind.text;
}

namespace {

// Lowest byte first whatever the machine's byte order: 300 (0x12C) becomes 2C 01 00 00.
void putWord(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>(static_cast<uint8_t>((value >> shift) & 0xffu)));
}

uint32_t wordAt(const std::string& in, size_t at) {
  uint32_t value = 0;
  // The caller must leave four bytes from `at` on. Going through uint8_t keeps a byte of 0x80 or
  // more from being sign-extended over the higher bytes where char is signed.
  for (size_t k = 0; k < 4; ++k)
    value |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + k])) << (8 * k);
  return value;
}

// Three words of four bytes; packStrikes and unpackStrikes must agree on it, and stored blobs
// depend on it.
constexpr size_t kStrikeBytes = 12;

}  // namespace

std::string packStrikes(const std::vector<KeyStrike>& strikes) {
  std::string out;
  out.reserve(strikes.size() * kStrikeBytes);
  for (const KeyStrike& s : strikes) {
    putWord(out, static_cast<uint32_t>(s.expected));
    putWord(out, static_cast<uint32_t>(s.typed));
    putWord(out, s.ms);
  }
  return out;
}

std::vector<KeyStrike> unpackStrikes(const std::string& packed) {
  std::vector<KeyStrike> strikes;
  // 24 bytes give two strikes, 25 give none; past this check each wordAt stays inside the string.
  if (packed.size() % kStrikeBytes != 0) return strikes;
  strikes.reserve(packed.size() / kStrikeBytes);
  for (size_t at = 0; at < packed.size(); at += kStrikeBytes)
    strikes.push_back({static_cast<char32_t>(wordAt(packed, at)),
                       static_cast<char32_t>(wordAt(packed, at + 4)), wordAt(packed, at + 8)});
  return strikes;
}

// The order is a contract with readTest, which reads by offset: a column added or moved here must
// be moved there too.
const char* testColumns() {
  return "when_utc, unit, length, text, seconds, net_wpm, raw_wpm, accuracy, consistency,"
         " correct, incorrect, extra, missed, strikes";
}

// With `first` 2, as forEachTest passes, the time is in column 2 and the strikes in column 15.
// Learner, server and class are not among the columns, so those fields of `t` keep what they held.
void readTest(const sql::Statement& s, int first, TestRecord& t) {
  const auto whole = [&](int at) { return static_cast<uint32_t>(s.int64(first + at)); };
  t.whenUtc = s.int64(first);
  // Any stored unit other than "words" reads as seconds.
  t.kind.unit = s.text(first + 1) == "words" ? TestKind::Unit::words : TestKind::Unit::seconds;
  t.kind.length = whole(2);
  t.kind.text = s.text(first + 3);
  t.seconds = s.real(first + 4);
  t.netWpm = s.real(first + 5);
  t.rawWpm = s.real(first + 6);
  t.accuracy = s.real(first + 7);
  t.consistency = s.real(first + 8);
  t.correct = whole(9);
  t.incorrect = whole(10);
  t.extra = whole(11);
  t.missed = whole(12);
  t.strikes = unpackStrikes(s.blob(first + 13));
}

bool Store::recordTest(const TestRecord& test) noexcept {
  if (access_ != Access::write || failed()) return false;
  // A test at exactly 350 is refused, one at 349.9 goes on. Refusals here record no failure and
  // leave lineCame_ alone, so they cause no warning.
  if (test.netWpm >= kTooFastTestWpm || test.strikes.empty()) return false;
  try {
    // Set before opening, since warning() stays silent about a failed database until something
    // came to be kept.
    lineCame_ = true;
    if (!open()) return false;
    sql::Transaction transaction(db_.get());
    if (!transaction.began()) {
      failWithDatabase(failures::kCannotUse);
      return false;
    }
    Statement s = prepare(
        "INSERT INTO tests(when_utc, unit, length, text, seconds, net_wpm, raw_wpm, accuracy,"
        " consistency, correct, incorrect, extra, missed, strikes, learner, server, class)"
        " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!s) return false;
    // Only the first kMaxTestStrikes strikes are kept, at most 15000 * 12 = 180000 bytes; the
    // figures still describe the whole test.
    const std::vector<KeyStrike> kept(
        test.strikes.begin(), test.strikes.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                         test.strikes.size(), kMaxTestStrikes)));
    // Fills parameters 1 to 13. It must come before the other binds, because its reset() forgets
    // any refused value noted earlier.
    s.bindAll(test.whenUtc, unitText(test.kind.unit), test.kind.length, test.kind.text,
              test.seconds, test.netWpm, test.rawWpm, test.accuracy, test.consistency, test.correct,
              test.incorrect, test.extra, test.missed);
    // Bound apart because bindAll would store a string as text, not as a blob.
    s.bindBlob(14, packStrikes(kept));
    s.bindIndex(15, test.learner);
    s.bindIndex(16, test.server);
    s.bindIndex(17, test.className);
    // The failure is noted while the transaction is still open, so SQLite's message is read before
    // the destructor's rollback can replace it.
    if (!s.run() || !transaction.commit()) {
      failWithDatabase(failures::kCannotUse);
      return false;
    }
    return true;
  } catch (...) {
    // The function is noexcept: an exception let out of it would end the program.
    fail("out of memory");
    return false;
  }
}

std::optional<double> Store::bestNetWpm(const TestKind& kind) const {
  if (!openToRead() || !testsKept_) return std::nullopt;
  // max() over no rows would still give one row holding NULL, read as 0; HAVING drops it, so a
  // kind without tests gives nullopt.
  Statement s = prepare(
      "SELECT max(net_wpm) FROM tests WHERE unit = ? AND length = ? AND text = ?"
      " HAVING count(*) > 0");
  if (!s || !s.bindAll(unitText(kind.unit), kind.length, kind.text).step()) return std::nullopt;
  return s.real(0);
}

std::vector<double> Store::recentNetWpm(const TestKind& kind, size_t count) const {
  std::vector<double> speeds;
  if (!openToRead() || !testsKept_) return speeds;
  // The id settles the order of tests stored with the same second, the later row first.
  Statement s = prepare(
      "SELECT net_wpm FROM tests WHERE unit = ? AND length = ? AND text = ?"
      " ORDER BY when_utc DESC, id DESC LIMIT ?");
  if (!s) return speeds;
  s.bindAll(unitText(kind.unit), kind.length, kind.text, static_cast<int64_t>(count));
  while (s.step()) speeds.push_back(s.real(0));
  return speeds;
}

std::vector<TestSummary> Store::testSummaries(int64_t sinceUtc, size_t count) const {
  std::vector<TestSummary> kinds;
  if (!openToRead() || !testsKept_) return kinds;
  // The time limit applies to the outer query only: it picks the kinds and counts their tests,
  // while the best comes from all tests of the kind. With tests at 80 before `sinceUtc` and 70
  // after it, the row says one test, best 80, last 70.
  Statement s = prepare(
      "SELECT unit, length, text, count(*), max(when_utc),"
      " (SELECT max(net_wpm) FROM tests a"
      "   WHERE a.unit = t.unit AND a.length = t.length AND a.text = t.text),"
      " (SELECT net_wpm FROM tests l"
      "   WHERE l.unit = t.unit AND l.length = t.length AND l.text = t.text"
      "   ORDER BY when_utc DESC, id DESC LIMIT 1)"
      " FROM tests t WHERE when_utc >= ? GROUP BY unit, length, text"
      " ORDER BY max(when_utc) DESC LIMIT ?");
  if (!s) return kinds;
  s.bindAll(sinceUtc, static_cast<int64_t>(count));
  while (s.step()) {
    TestSummary k;
    k.kind.unit = s.text(0) == "words" ? TestKind::Unit::words : TestKind::Unit::seconds;
    k.kind.length = static_cast<uint32_t>(s.int64(1));
    k.kind.text = s.text(2);
    k.tests = static_cast<uint32_t>(s.int64(3));
    k.lastUtc = s.int64(4);
    k.best = s.real(5);
    k.last = s.real(6);
    kinds.push_back(std::move(k));
  }
  return kinds;
}

bool Store::forEachTest(const std::function<bool(const StoredTest&)>& each) const {
  // A database that does not exist yet counts as having no tests, which is success; only a
  // recorded failure gives false.
  if (!openToRead()) return !failed();
  if (!testsKept_) return true;
  const std::string query =
      std::string("SELECT id, uuid, ") + testColumns() + " FROM tests ORDER BY id";
  Statement s = prepare(query.c_str());
  if (!s) return false;
  StoredTest row;
  while (s.step()) {
    row.id = s.int64(0);
    row.uuid = s.text(1);
    readTest(s, 2, row.test);
    // The callback stops the walk by returning false, and that is still a success.
    if (!each(row)) return true;
  }
  // step() is false both at the end and on an error, so the two are told apart here.
  if (!s.ranToEnd()) {
    failWithDatabase(failures::kCannotRead);
    return false;
  }
  return true;
}

}  // namespace stats
