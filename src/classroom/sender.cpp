/*
 * Carries rows from the local store to PostgreSQL tables in batches and marks them once the server
 * has taken them. Each SendKind gives its rows as texts in the order of its columns;
 * insertStatement builds the kind's statement from the same columns, and sendBatch turns rows into
 * one array parameter a column. LineSender::step is a state machine from idle through connecting
 * and ready to sending, which fail and refused bring back after trouble. SendingThread pumps it in
 * short rounds and publishes counts in atomics that finish reads from the caller's thread.
 * LineSender holds no lock, so kinds are added before the thread starts.
 */
#include "classroom/sender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string_view>
#include <utility>
#include <variant>

#include "base/printable.h"
#include "stats/linecodec.h"

namespace stats {

namespace {

using namespace std::chrono_literals;

using namespace linecodec;

// The server gives each row its learner (the session user) itself; a
// learner can not name another. Each column goes as an array, one element a
// row (its class among them); an array column as one text a row, its
// numbers parted by blanks.
std::string insertStatement(const SendKind& kind) {
  // Parameters are numbered in column order after the ids, the order sendBatch fills them in. A
  // kind with the columns class (text) and ms (integer[]) gives $1::uuid[], $2::text[],
  // $3::text[], and selects u.id, u.class, string_to_array(u.ms, ' ')::integer[].
  std::string names = "id", arrays = "$1::uuid[]", values = "u.id";
  int parameter = 2;
  for (const ServerColumn& c : kind.columns()) {
    names += ", " + c.name;
    if (c.as == ServerColumn::As::numbers) {
      // unnest flattens nested arrays, and PostgreSQL wants them rectangular, so lists of
      // differing lengths travel as texts and are split on the server. An empty text splits into
      // an empty array, not a null.
      arrays += ", $" + std::to_string(parameter++) + "::text[]";
      values += ", string_to_array(u." + c.name + ", ' ')::" + c.serverType;
    } else {
      arrays += ", $" + std::to_string(parameter++) + "::" + c.serverType + "[]";
      values += ", u." + c.name;
    }
  }
  return std::string("INSERT INTO ") + kind.table() + "(" + names + ") SELECT " + values +
         " FROM unnest(" + arrays + ") AS u(" + names + ") ON CONFLICT (id) DO NOTHING";
}

// {1,2,3} of numbers already in their text form.
std::string numberArray(const std::vector<std::string>& numbers) {
  // Nothing is quoted or escaped here, so the elements must be plain number texts; NaN and
  // Infinity also stand unquoted in an array literal. No elements give {}.
  std::string out = "{";
  for (const std::string& n : numbers) {
    if (out.size() > 1) out += ',';
    out += n;
  }
  return out + "}";
}

// What the server says of a row itself, not of the connection or the
// rights: bad data (22), a broken limit (23), a limit of the server's (54),
// or the insert trigger's refusal (P0001). Sending such a row again would
// be refused again.
bool refusesTheLine(const std::string& state) {
  // rfind from position 0 is a prefix test on the SQLSTATE's class: 23514 (a check failed) matches
  // 23, while 42501 (no rights) matches nothing and takes step's path through fail. An empty state
  // matches nothing either.
  return state.rfind("22", 0) == 0 || state.rfind("23", 0) == 0 || state.rfind("54", 0) == 0 ||
         state == "P0001";
}

// The lines, their columns those of the line codec's fields stored on the
// server.
class LinesKind : public SendKind {
 public:
  explicit LinesKind(Outbox& outbox) : outbox_(outbox) {
    // unsentRows walks fields() with the same filter and puts the strikes last too: sendBatch
    // pairs values with columns by position alone, so the two loops must change together.
    for (const Field& f : fields())
      if (storedIn(f, Place::server))
        columns_.push_back(
            {f.name, f.serverType,
             f.kind == Kind::text ? ServerColumn::As::text : ServerColumn::As::number});
    outgoing::addStrikeColumns(columns_);
  }
  const char* one() const override { return "line"; }
  const char* many() const override { return "lines"; }
  const char* table() const override { return "morvane.lines"; }
  const std::vector<ServerColumn>& columns() const override { return columns_; }
  WaitingRows& rows() override { return outbox_; }
  std::vector<OutgoingRow> unsentRows(size_t limit) override {
    std::vector<OutgoingRow> rows;
    for (const OutgoingLine& o : outbox_.unsentLines(limit)) {
      OutgoingRow& row = rows.emplace_back();
      row.localId = o.localId;
      row.uuid = o.uuid;
      for (const Field& f : fields()) {
        if (!storedIn(f, Place::server)) continue;
        const Value v = f.get(o.line);
        // Each field adds its element before its type is looked at, so the values stay level with
        // the columns. The reference holds until the next emplace_back into the row.
        std::string& text = row.values.emplace_back();
        if (const auto* n = std::get_if<int64_t>(&v)) text = outgoing::whole(*n, f.serverType);
        if (const auto* r = std::get_if<double>(&v)) text = outgoing::real(*r);
        if (const auto* t = std::get_if<std::string>(&v)) text = *t;
      }
      outgoing::addStrikes(row.values, o.line.strikes);
    }
    return rows;
  }

 private:
  Outbox& outbox_;
  std::vector<ServerColumn> columns_;
};

// The speed tests as rows: four columns of the test's kind, then the figures, then the strikes.
// The constructor and unsentRows must keep this one order, since values meet columns by position.
// The outbox is held by reference and must outlive the object.
class TestsKind : public SendKind {
 public:
  explicit TestsKind(TestOutbox& outbox) : outbox_(outbox) {
    columns_ = {{"class", "text", ServerColumn::As::text},
                {"unit", "text", ServerColumn::As::text},
                {"length", "integer", ServerColumn::As::number},
                {"text_kind", "text", ServerColumn::As::text}};
    outgoing::addTestFigureColumns(columns_);
    outgoing::addStrikeColumns(columns_);
  }
  const char* one() const override { return "test"; }
  const char* many() const override { return "tests"; }
  const char* table() const override { return "morvane.tests"; }
  const std::vector<ServerColumn>& columns() const override { return columns_; }
  WaitingRows& rows() override { return outbox_; }
  std::vector<OutgoingRow> unsentRows(size_t limit) override {
    std::vector<OutgoingRow> rows;
    for (const OutgoingTest& o : outbox_.unsentTests(limit)) {
      OutgoingRow& row = rows.emplace_back();
      row.localId = o.localId;
      row.uuid = o.uuid;
      const TestRecord& t = o.test;
      row.values = {t.className, unitText(t.kind.unit), std::to_string(t.kind.length), t.kind.text};
      outgoing::addTestFigures(row.values, t);
      outgoing::addStrikes(row.values, t.strikes);
    }
    return rows;
  }

 private:
  TestOutbox& outbox_;
  std::vector<ServerColumn> columns_;
};

}  // namespace

std::unique_ptr<SendKind> testsKind(TestOutbox& tests) {
  return std::make_unique<TestsKind>(tests);
}

namespace outgoing {

std::string whole(int64_t n, const std::string& serverType) {
  // The prefix also matches integer[], so strike elements are held to 32 bits as well: 3000000000
  // becomes 2147483647 for both, and stays as it is for a bigint.
  if (std::string_view(serverType).starts_with("integer"))
    n = std::clamp<int64_t>(n, INT32_MIN, INT32_MAX);
  return std::to_string(n);
}

std::string real(double r) {
  if (std::isnan(r)) return "NaN";
  if (std::isinf(r)) return r > 0 ? "Infinity" : "-Infinity";
  char text[40];
  // Seventeen significant digits are enough to read the same double back; the longest such text,
  // with sign, point and exponent, is 24 characters and fits the buffer.
  std::snprintf(text, sizeof text, "%.17g", r);
  return text;
}

// Ten columns, one whole number, five reals and four counts, in the very order addTestFigures
// pushes its values; a figure added here needs its value at the same place there.
void addTestFigureColumns(std::vector<ServerColumn>& columns) {
  constexpr auto number = ServerColumn::As::number;
  columns.push_back({"when_utc", "bigint", number});
  for (const char* name : {"seconds", "net_wpm", "raw_wpm", "accuracy", "consistency"})
    columns.push_back({name, "double precision", number});
  for (const char* name : {"correct", "incorrect", "extra", "missed"})
    columns.push_back({name, "integer", number});
}

void addTestFigures(std::vector<std::string>& values, const TestRecord& t) {
  values.push_back(std::to_string(t.whenUtc));
  for (const double r : {t.seconds, t.netWpm, t.rawWpm, t.accuracy, t.consistency})
    values.push_back(real(r));
  for (const uint32_t n : {t.correct, t.incorrect, t.extra, t.missed})
    values.push_back(whole(n, "integer"));
}

void addStrikeColumns(std::vector<ServerColumn>& columns) {
  for (const StrikeField& f : strikeFields())
    columns.push_back({f.name, f.serverType, ServerColumn::As::numbers});
}

// Adds one text for each strike field, not for each strike: three strikes of 120, 95 and 110 ms
// make the ms text "120 95 110". No strikes still add an empty text for each field, so the row
// keeps its full number of values.
void addStrikes(std::vector<std::string>& values, const std::vector<KeyStrike>& strikes) {
  for (const StrikeField& f : strikeFields()) {
    std::string& text = values.emplace_back();
    for (const KeyStrike& k : strikes) {
      if (!text.empty()) text += ' ';
      text += whole(f.get(k), f.serverType);
    }
  }
}

}  // namespace outgoing

LineSender::LineSender(std::string conninfo, Outbox& outbox, SenderTimes times)
    : conninfo_(std::move(conninfo)), lines_(std::make_unique<LinesKind>(outbox)), times_(times) {
  // The lines take index 0 here, which puts them first in every batch choice and count. kinds_
  // points into lines_, which the sender owns.
  alsoSend(*lines_);
  // connect_timeout or PGCONNECT_TIMEOUT, as libpq reads them (at least 2 s).
  const ServerIdentity id = serverIdentity(conninfo_);
  // A positive timeout from the connection string or environment replaces the one in times, with 1
  // raised to 2; zero or less leaves times as given.
  if (id.connectTimeoutSeconds > 0)
    times_.connectTimeout = std::chrono::seconds(std::max(2, id.connectTimeoutSeconds));
}

LineSender::~LineSender() = default;

// kinds_, inserts_ and setAsideOf_ share one index, so they grow together. The statement is built
// once, so a kind's columns must not change afterwards; the kind itself is kept by pointer and
// must outlive the sender.
bool LineSender::alsoSend(SendKind& kind) {
  if (kinds_.size() >= kMostKinds) return false;
  inserts_.push_back(insertStatement(kind));
  kinds_.push_back(&kind);
  setAsideOf_.push_back(0);
  return true;
}

// The rows in flight were never marked, so the store hands them out again after reconnecting.
// oneByOne_ and inFlightKind_ are kept, so a search for a refused row goes on over the next
// connection.
void LineSender::fail(const std::string& reason, bool soon) {
  connection_.close();
  state_ = State::idle;
  inFlight_.clear();
  reason_ = reason.empty() ? "the server did not say why" : reason;
  if (soon) {
    retryAt_ = Clock::now();
    return;
  }
  // With the default times the waits run 1, 2, 4, 8, 16, 32 and then 60 seconds, where they stay.
  // A retry made soon leaves backoff_ untouched.
  backoff_ =
      backoff_.count() == 0 ? times_.retryAfter : std::min(backoff_ * 2, times_.longestRetry);
  retryAt_ = Clock::now() + backoff_;
}

bool LineSender::sendBatch() {
  // Rows sent alone to find a refused one are of the kind that was refused;
  // otherwise the first kind with rows waiting goes.
  std::vector<OutgoingRow> rows;
  // Each pass takes the oldest row still unsent, as the one before it was marked or set aside.
  // When the kind runs dry the search ends early and the choice below starts afresh.
  if (oneByOne_ > 0) {
    rows = kinds_[inFlightKind_]->unsentRows(1);
    if (rows.empty()) oneByOne_ = 0;
  }
  // The loop stops at the first kind that yields rows, so a later kind goes once those before it
  // have none. inFlightKind_ must name that kind, as the statement, markSent and refused all go by
  // it.
  for (size_t k = 0; k < kinds_.size() && rows.empty(); ++k) {
    rows = kinds_[k]->unsentRows(times_.batch);
    inFlightKind_ = k;
  }
  if (rows.empty()) return false;
  const SendKind& kind = *kinds_[inFlightKind_];
  // One list of element texts a parameter: the ids, then each column's.
  const std::vector<ServerColumn>& columns = kind.columns();
  // Turns rows into columns: 3 rows of 2 columns become 3 lists of 3 texts. Position ties the
  // lists together, so each row must bring a value for every column, or later rows' values would
  // move up in that list.
  std::vector<std::vector<std::string>> texts(1 + columns.size());
  inFlight_.clear();
  for (OutgoingRow& row : rows) {
    inFlight_.push_back(row.localId);
    texts[0].push_back(std::move(row.uuid));
    for (size_t c = 0; c < columns.size() && c < row.values.size(); ++c)
      texts[c + 1].push_back(std::move(row.values[c]));
  }
  PgParams params = {pgTextArray(texts[0])};
  // Array columns go through pgTextArray as well, since their elements hold blanks and are text to
  // the server until it splits them.
  for (size_t c = 0; c < columns.size(); ++c)
    params.emplace_back(columns[c].as == ServerColumn::As::number ? numberArray(texts[c + 1])
                                                                  : pgTextArray(texts[c + 1]));
  if (!connection_.send(inserts_[inFlightKind_], params)) {
    fail(connection_.error(), everSent_);
    return false;
  }
  state_ = State::sending;
  startedAt_ = Clock::now();
  return true;
}

// PostgreSQL undoes the whole statement when one row fails, so no row of the batch has been
// stored. If one of 200 is refused, oneByOne_ becomes 200 and each row then goes alone, counted
// down in step when accepted and here when refused. The connection stays usable, hence ready and
// not idle.
void LineSender::refused(const PgResult& result) {
  if (inFlight_.size() > 1) {
    // One line of the batch spoils it: the lines go one at a time until the
    // batch's worth has passed, and only the refused one is set aside.
    oneByOne_ = inFlight_.size();
  } else {
    SendKind& kind = *kinds_[inFlightKind_];
    refusedReason_ = kind.refusal(result);
    if (kind.rows().setAside(inFlight_.front(), refusedReason_)) {
      ++setAside_;
      ++setAsideOf_[inFlightKind_];
    }
    if (oneByOne_ > 0) --oneByOne_;
  }
  inFlight_.clear();
  state_ = State::ready;
}

// Goes from state to state until the deadline passes, nothing is left to do or a failure sets a
// wait. A return in the middle of connecting or sending keeps the state, and the next call takes
// it up there.
void LineSender::step(Clock::time_point deadline) {
  for (;;) {
    const auto now = Clock::now();
    switch (state_) {
      case State::idle:
        // The time is looked at first, so the store is not counted during a wait, and no
        // connection is opened while nothing waits.
        if (now < retryAt_ || unsentTotal() == 0) return;
        if (!connection_.startConnect(conninfo_)) {
          fail(connection_.error());
          return;
        }
        state_ = State::connecting;
        startedAt_ = now;
        // Must be cleared for each connection: a server that drops every new connection before a
        // commit then meets the growing wait instead of endless immediate retries.
        everSent_ = false;
        break;
      case State::connecting: {
        // The limit runs from startedAt_ across many calls, while each call waits no longer than
        // its own deadline: 10 seconds may be spent in slices of 50 ms.
        const auto giveUp = startedAt_ + times_.connectTimeout;
        const auto progress = connection_.pollConnect(std::min(deadline, giveUp));
        if (progress == PgConnection::Progress::failed) {
          fail(connection_.error());
          return;
        }
        if (progress == PgConnection::Progress::waiting) {
          if (Clock::now() >= giveUp) fail("the server did not answer in time");
          return;
        }
        state_ = State::ready;
        break;
      }
      case State::ready:
        if (now >= deadline || !sendBatch()) return;
        break;
      case State::sending: {
        const auto giveUp = startedAt_ + times_.answerTimeout;
        PgResult result;
        const auto progress = connection_.pollResult(std::min(deadline, giveUp), result);
        if (progress == PgConnection::Progress::waiting) {
          // A silent server takes the growing wait even after earlier commits; a connection that
          // breaks after a commit is tried again at once.
          if (Clock::now() >= giveUp) fail("the server did not answer in time");
          return;
        }
        if (progress == PgConnection::Progress::failed) {
          fail(connection_.error(), everSent_);
          return;
        }
        if (!result.ok()) {
          if (refusesTheLine(result.sqlState())) {
            refused(result);
            break;
          }
          // No rights, no schema: the rows wait until that is put right.
          fail(result.error());
          return;
        }
        // The one place where rows are marked sent. Rows the server already had count too, since
        // ON CONFLICT DO NOTHING answers with success.
        kinds_[inFlightKind_]->rows().markSent(inFlight_);
        sent_ += inFlight_.size();
        if (oneByOne_ > 0) --oneByOne_;
        inFlight_.clear();
        everSent_ = true;
        // Reset by a commit and not by a connection, so a server that lets the sender in but
        // refuses its statements is still asked less and less often.
        backoff_ = 0ms;
        reason_.clear();
        state_ = State::ready;
        break;
      }
    }
  }
}

// Whatever is thrown ends as a failure like any other: the connection is closed, the rows stay
// unsent and the next try waits its turn.
void LineSender::pump(std::chrono::milliseconds budget) noexcept {
  try {
    step(Clock::now() + budget);
  } catch (...) {
    fail("out of memory");
  }
}

// With a connection or a send in hand the answer is now, even if nothing is counted as waiting,
// because the reply must still be read. The caller does not spin on it, as pump waits inside the
// poll.
LineSender::Clock::time_point LineSender::nextWork() noexcept {
  if (state_ == State::connecting || state_ == State::sending) return Clock::now();
  // A connection in hand with nothing to send waits for the next row as an
  // idle one does, never turning over.
  if (waiting() == 0) return Clock::time_point::max();
  if (state_ == State::ready) return Clock::now();
  return retryAt_;
}

bool LineSender::drain(std::chrono::milliseconds limit) noexcept {
  const auto end = Clock::now() + limit;
  for (;;) {
    if (waiting() == 0) return true;
    const auto now = Clock::now();
    if (now >= end) return false;
    if (state_ == State::idle && retryAt_ > now) {
      // If the next try falls after the end, waiting longer can bring nothing: with 500 ms left
      // and a try due in 1 second it gives up at once.
      if (retryAt_ >= end) return false;
      std::this_thread::sleep_until(retryAt_);
      continue;
    }
    // The cast cuts off fractions, so less than a millisecond left would give a budget of zero;
    // the extra one keeps the loop from turning without progress.
    pump(std::chrono::duration_cast<std::chrono::milliseconds>(end - now) + 1ms);
  }
}

uint64_t LineSender::unsentTotal() {
  uint64_t n = 0;
  for (SendKind* kind : kinds_) n += kind->rows().unsentCount();
  return n;
}

// If counting throws, nothing counts as waiting, so nextWork answers never and the thread sleeps
// until it is woken.
uint64_t LineSender::waiting() noexcept {
  try {
    return unsentTotal();
  } catch (...) {
    return 0;
  }
}

std::vector<uint64_t> LineSender::waitingOfEach() noexcept {
  std::vector<uint64_t> counts;
  try {
    for (SendKind* kind : kinds_) counts.push_back(kind->rows().unsentCount());
  } catch (...) {
    // A list cut short would pass for a full count, so a failure gives an empty one.
    counts.clear();
  }
  return counts;
}

// Zero counts are dropped first, so the separators fit what is shown: two parts are joined by
// "and", three read "a, b and c". Counts beyond the known kinds are passed over, which lets
// waitingText hand in its whole fixed array.
std::string LineSender::countsText(const std::vector<uint64_t>& counts) const {
  std::vector<std::string> parts;
  for (size_t k = 0; k < counts.size() && k < kinds_.size(); ++k)
    if (counts[k] > 0)
      parts.push_back(std::to_string(counts[k]) + " " +
                      (counts[k] == 1 ? kinds_[k]->one() : kinds_[k]->many()));
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += i + 1 == parts.size() ? " and " : ", ";
    out += parts[i];
  }
  return out;
}

std::string LineSender::reason() const {
  if (!reason_.empty()) return reason_;
  return "the server has not answered yet";
}

std::string LineSender::warning() noexcept {
  try {
    std::string out;
    const auto add = [&out](const std::string& line) {
      if (!out.empty()) out.push_back('\n');
      out.append("morvane: ").append(line);
    };
    // The verb goes by the sum over the kinds: 1 line alone "waits", 1 line and 1 test "wait".
    const auto total = [](const std::vector<uint64_t>& counts) {
      uint64_t n = 0;
      for (const uint64_t c : counts) n += c;
      return n;
    };
    const std::vector<uint64_t> counts = waitingOfEach();
    if (const uint64_t n = total(counts); n > 0)
      add(countsText(counts) + (n == 1 ? " waits" : " wait") + " for the server (" + reason() +
          ")");
    // Each learner and server's rows of every kind, in one line.
    std::map<std::pair<std::string, std::string>, std::vector<uint64_t>> others;
    for (size_t k = 0; k < kinds_.size(); ++k)
      for (const OtherLines& o : kinds_[k]->rows().othersWaiting()) {
        // One entry for each pair of learner and server, with a count at each kind's index. The
        // resize fills a new entry with zeros and changes nothing on later visits.
        std::vector<uint64_t>& of = others[{o.learner, o.server}];
        of.resize(kinds_.size());
        of[k] += o.count;
      }
    for (const auto& [owner, of] : others) {
      const std::string name = printable(owner.first);
      const std::string verb = total(of) == 1 ? " waits" : " wait";
      // This run's own learner can have rows here for another server, and those need a run with
      // that server; another learner's rows need that learner's run.
      if (serverIdentity(conninfo_).learner == owner.first)
        add(countsText(of) + " of " + name + verb + " for a run with their server (" +
            printable(owner.second) + ")");
      else
        add(countsText(of) + " of " + name + verb + " for " + name + "'s next run");
    }
    if (setAside_ > 0)
      add(countsText(setAsideOf_) + (setAside_ == 1 ? " was" : " were") +
          " set aside: the server refused " + (setAside_ == 1 ? "it" : "them") + " (" +
          printable(refusedReason_) + ")");
    return out;
  } catch (...) {
    return {};
  }
}

SendingThread::SendingThread(LineSender& sender) : sender_(sender) {
  // Started in the body, when every member run() uses is already built.
  thread_ = std::thread([this] { run(); });
}

SendingThread::~SendingThread() {
  // The flag is set before the signal, so a sleeping thread wakes to see it and leaves. After
  // finish the thread is already joined, hence the test.
  stopping_ = true;
  signal();
  if (thread_.joinable()) thread_.join();
}

void SendingThread::wake() noexcept {
  // Five lines stored during one pump release the semaphore once, which keeps its count far below
  // its maximum of 8.
  if (!woken_.exchange(true)) signal();
}

void SendingThread::run() {
  while (!stopping_) {
    // A line stored from here on is seen by this round, or wakes the next;
    // the wake-ups that came meanwhile are this round's.
    while (signal_.try_acquire()) {
    }
    // Cleared before the pump: cleared after it, a line stored too late for that pump could find
    // the flag still set, release nothing and leave the thread asleep.
    woken_ = false;
    const uint64_t round = ++begun_;
    // At the end every try is made at once, whatever the last failure's wait.
    if (ending_) sender_.tryNow();
    // Short slices, so that the end of a run is never kept waiting for one.
    sender_.pump(50ms);
    const std::vector<uint64_t> counts = sender_.waitingOfEach();
    uint64_t total = 0;
    for (size_t k = 0; k < counts.size() && k < waitingOf_.size(); ++k) {
      waitingOf_[k] = counts[k];
      total += counts[k];
    }
    waiting_ = total;
    resting_ = sender_.resting();
    sent_ = sender_.sent();
    const auto next = sender_.nextWork();
    // Written after the counts and resting_, so whoever sees this round's number also sees figures
    // at least as new as the round.
    counted_ = round;
    if (stopping_ || next <= LineSender::Clock::now()) continue;
    // Either kind of sleep ends early on a wake-up. During a wait after a failure such a round
    // merely counts again, since step holds to retryAt_.
    if (next == LineSender::Clock::time_point::max())
      signal_.acquire();
    else
      (void)signal_.try_acquire_until(next);
  }
}

bool SendingThread::finish(std::chrono::milliseconds limit,
                           const std::function<bool(uint64_t waiting)>& still) {
  const auto end = LineSender::Clock::now() + limit;
  ending_ = true;
  // A round begun from here on sees the end; the one in hand, if any, is
  // followed by another, which this signal starts.
  const uint64_t begun = begun_;
  signal();
  bool none = false;
  for (;;) {
    // A count from a round begun after the end began.
    const bool fresh = counted_ > begun;
    if (fresh && waiting_ == 0) {
      none = true;
      break;
    }
    if (LineSender::Clock::now() >= end) break;
    // A fresh round that rests has tried after the end began and failed, so more waiting is
    // pointless.
    if (fresh && resting_) break;
    if (still && fresh && !still(waiting_)) break;
    std::this_thread::sleep_for(20ms);
  }
  // The result is settled before the join, which may still take the rest of the round in hand
  // beyond the limit.
  stopping_ = true;
  signal();
  if (thread_.joinable()) thread_.join();
  return none;
}

// Reads atomics and the sender's list of kinds, fixed before the thread starts, so it can be
// called while the thread sends.
std::string SendingThread::waitingText() const {
  std::vector<uint64_t> counts;
  for (const auto& n : waitingOf_) counts.push_back(n);
  return sender_.countsText(counts);
}

void ServerSink::recordLine(const LineRecord& line) noexcept {
  try {
    LineRecord stamped = line;
    stamped.learner = learner_;
    stamped.server = server_;
    stamped.className = className_;
    local_.recordLine(stamped);
  } catch (...) {
    // If the stamped copy can not be made, the line is stored as it came rather than lost.
    local_.recordLine(line);
  }
  // Woken after the store has the line, so the round this starts can find it.
  sending_.wake();
}

// Without a test book nothing is kept and the thread is left asleep. Otherwise it is woken whether
// or not the test was kept; a needless round just counts.
bool ServerSink::recordTest(const TestRecord& test) noexcept {
  if (tests_ == nullptr) return false;
  bool kept = false;
  try {
    TestRecord stamped = test;
    stamped.learner = learner_;
    stamped.server = server_;
    stamped.className = className_;
    kept = tests_->recordTest(stamped);
  } catch (...) {
    kept = tests_->recordTest(test);
  }
  sending_.wake();
  return kept;
}

std::optional<double> ServerSink::bestNetWpm(const TestKind& kind) const {
  return tests_ != nullptr ? tests_->bestNetWpm(kind) : std::nullopt;
}

std::vector<double> ServerSink::recentNetWpm(const TestKind& kind, size_t count) const {
  return tests_ != nullptr ? tests_->recentNetWpm(kind, count) : std::vector<double>{};
}

}  // namespace stats
