/*
 * Keeps a copy of today's rows up to date from a PostgreSQL server, for another thread to show.
 * open() connects, listens and reads once on the caller's thread; start() then gives the
 * connection to the watching thread, so open() must come before it. That thread sleeps in poll
 * until the server sends something, the keep-alive falls due or the stop pipe is written. The
 * mutex guards the state alone, and a byte in the changed pipe tells the owner to fetch a new
 * copy.
 */
#include "classroom/classboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>

namespace stats {

namespace {

constexpr const char* kChannel = "morvane_lines";

// One pass over the day's lines (by their time's index): each learner's
// last line to arrive, and the day's sums beside it.
// $1: the class or NULL, $2: the day's start.
constexpr const char* kBoard = R"sql(
SELECT DISTINCT ON (class, learner) learner, class, mode, keys_per_minute, wpm, accuracy,
  sum(seconds) OVER mine, count(*) OVER mine,
  floor(extract(epoch FROM received))::bigint,
  extract(epoch FROM now() - received)::float8
FROM morvane.lines
WHERE when_utc >= $2 AND ($1::text IS NULL OR class = $1)
WINDOW mine AS (PARTITION BY class, learner)
ORDER BY class, learner, received DESC, id
)sql";

// Holds a value to the range of the field: -5 becomes 0, and one above UINT32_MAX stops there
// rather than wrapping round.
uint32_t figure(long long value) {
  return static_cast<uint32_t>(std::clamp<long long>(value, 0, UINT32_MAX));
}

void writeByte(int fd) {
  const char byte = 1;
  // A full pipe already says that something changed.
  [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
}

// Both ends are non-blocking: a writer never stalls on a full pipe, and drainChanged can read
// until nothing is left.
bool makePipe(int (&fds)[2]) { return ::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0; }

void closePipe(int (&fds)[2]) {
  for (int& fd : fds)
    if (fd >= 0) {
      ::close(fd);
      // The mark lets closePipe run twice on a pair, as it does when the constructor gave up and
      // the destructor follows.
      fd = -1;
    }
}

}  // namespace

const std::string& boardQuery() {
  static const std::string sql = kBoard;
  return sql;
}

PgParams boardParams(const std::string& className, int64_t dayStartUtc) {
  // No class name becomes NULL, which makes the query's class condition true for every row.
  return {className.empty() ? std::nullopt : std::optional<std::string>(className),
          std::to_string(dayStartUtc)};
}

std::vector<BoardRow> boardRows(const PgResult& r) {
  std::vector<BoardRow> rows;
  for (int i = 0; i < r.rows(); ++i) {
    BoardRow row;
    row.learner = r.text(i, 0);
    row.className = r.text(i, 1);
    row.mode = r.text(i, 2);
    row.keysPerMinute = figure(r.integer(i, 3));
    row.wpm = figure(r.integer(i, 4));
    row.accuracy = figure(r.integer(i, 5));
    row.todaySeconds = r.real(i, 6);
    row.linesToday = figure(r.integer(i, 7));
    row.arrivedUtc = r.integer(i, 8);
    row.ageSeconds = std::max(0.0, r.real(i, 9));
    rows.push_back(std::move(row));
  }
  return rows;
}

int64_t localDayStart(int64_t utc) {
  const time_t t = static_cast<time_t>(utc);
  tm local{};
  // Without a local time the UTC day serves: 90000 gives 86400.
  if (localtime_r(&t, &local) == nullptr) return utc - utc % 86400;
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  // Lets mktime find out whether summer time holds at midnight, which may differ from the hour of
  // utc on the day the clocks change.
  local.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&local));
}

ClassBoard::ClassBoard(std::string conninfo, std::string className, BoardTiming timing)
    : conninfo_(std::move(conninfo)), className_(std::move(className)), timing_(timing) {
  if (!makePipe(changed_) || !makePipe(stop_)) {
    closePipe(changed_);
    closePipe(stop_);
  }
}

ClassBoard::~ClassBoard() {
  // The flag is set before the byte is written, so the thread finds it set when it wakes. The
  // pipes are closed only after the join, because the thread polls one and writes to the other.
  stopping_ = true;
  if (stop_[1] >= 0) writeByte(stop_[1]);
  if (thread_.joinable()) thread_.join();
  closePipe(changed_);
  closePipe(stop_);
}

void ClassBoard::drainChanged() {
  char bytes[64];
  while (changed_[0] >= 0 && ::read(changed_[0], bytes, sizeof bytes) > 0) {
  }
}

BoardState ClassBoard::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void ClassBoard::publish() {
  if (changed_[1] >= 0) writeByte(changed_[1]);
}

bool ClassBoard::rest(Clock::time_point until) {
  for (;;) {
    if (stopping_) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return true;
    // The stop byte is never read, so the pipe stays readable and every later poll on it returns
    // at once. The cap of a second has stopping_ looked at again in any case.
    pollfd p{stop_[0], POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
  }
}

bool ClassBoard::connectOnce() {
  const ServerIdentity id = serverIdentity(conninfo_);
  // A connect timeout given in the connection string goes before the board's own limit.
  const auto limit = id.connectTimeoutSeconds > 0
                         ? std::chrono::milliseconds(id.connectTimeoutSeconds * 1000LL)
                         : timing_.answer;
  const Clock::time_point deadline = Clock::now() + limit;
  if (!connection_.startConnect(conninfo_)) return false;
  for (;;) {
    // In slices, so that the board's end never waits for a slow server.
    const auto slice = std::min(deadline, Clock::now() + std::chrono::milliseconds(100));
    switch (connection_.pollConnect(slice)) {
      case PgConnection::Progress::done:
        lastExchange_ = Clock::now();
        return true;
      case PgConnection::Progress::failed:
        return false;
      case PgConnection::Progress::waiting:
        break;
    }
    if (stopping_ || Clock::now() >= deadline) {
      connection_.close();
      return false;
    }
  }
}

bool ClassBoard::query(const std::string& sql, const PgParams& params, PgResult& result) {
  const Clock::time_point deadline = Clock::now() + timing_.answer;
  if (!connection_.send(sql, params)) return false;
  for (;;) {
    const auto slice = std::min(deadline, Clock::now() + std::chrono::milliseconds(100));
    switch (connection_.pollResult(slice, result)) {
      case PgConnection::Progress::done:
        lastExchange_ = Clock::now();
        return result.ok();
      case PgConnection::Progress::failed:
        return false;
      case PgConnection::Progress::waiting:
        break;
    }
    // The answer may still be on its way, so the connection can not take another statement after
    // this; open() and run() close it on failure.
    if (stopping_ || Clock::now() >= deadline) return false;
  }
}

bool ClassBoard::read() {
  PgResult r;
  // The day's start is worked out at each reading, so the first one after midnight leaves out
  // yesterday's lines.
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  if (!query(boardQuery(), boardParams(className_, localDayStart(now)), r)) return false;
  BoardState copy;
  {
    std::lock_guard lock(mutex_);
    state_.rows = boardRows(r);
    state_.readAt = Clock::now();
    state_.connected = true;
    state_.problem.clear();
    ++state_.reads;
    copy = state_;
  }
  publish();
  // Runs on the copy with the mutex released, so the callback may call state() without a deadlock.
  // onRead_ itself has no lock and must be set before start().
  if (onRead_) onRead_(copy);
  return true;
}

bool ClassBoard::listenAndRead() {
  PgResult r;
  // LISTEN takes no parameters, so the channel's name is joined to the text. It comes before the
  // reading, so that a line inserted between the two still brings a notice.
  if (!query(std::string("LISTEN ") + kChannel, {}, r)) return false;
  // Notices that came before the reading are in it.
  connection_.takeNotifications();
  return read();
}

void ClassBoard::lose() {
  {
    std::lock_guard lock(mutex_);
    state_.connected = false;
    std::string why = connection_.error();
    if (why.empty()) why = "no answer from the server";
    state_.problem = why;
  }
  connection_.close();
  publish();
}

bool ClassBoard::open(std::string& error) {
  // The constructor closes both pairs when either can not be made, so this one check covers the
  // stop pipe too.
  if (changed_[0] < 0) {
    error = "no pipe for the board's wake-ups";
    return false;
  }
  if (!connectOnce() || !listenAndRead()) {
    error = connection_.error();
    if (error.empty()) error = "no answer from the server";
    connection_.close();
    return false;
  }
  return true;
}

void ClassBoard::start() {
  // A second call does nothing while the first thread has not been joined.
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

void ClassBoard::run() {
  auto retry = timing_.firstRetry;
  while (!stopping_) {
    if (!connection_.connected()) {
      const Clock::time_point at = Clock::now() + retry;
      {
        std::lock_guard lock(mutex_);
        state_.retryAt = at;
      }
      publish();
      if (!rest(at)) return;
      // With the default timing the waits are 1, 2, 4, 8, 16 and then 30 seconds, 32 being cut to
      // lastRetry. Only a connection that has also read the rows sets the wait back to the first.
      retry = std::min(retry * 2, timing_.lastRetry);
      if (!connectOnce() || !listenAndRead()) {
        lose();
        continue;
      }
      retry = timing_.firstRetry;
      {
        std::lock_guard lock(mutex_);
        ++state_.reconnects;
      }
      publish();
      continue;
    }
    const Clock::time_point due = lastExchange_ + timing_.keepAlive;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
    pollfd fds[2] = {{connection_.socket(), POLLIN, 0}, {stop_[0], POLLIN, 0}};
    // A time already past must become 0, since poll takes a negative timeout as no limit at all.
    const int ready = ::poll(fds, 2, static_cast<int>(std::clamp<long long>(left, 0, 60000)));
    if (stopping_) return;
    bool ok = true;
    // Any event counts, not just POLLIN: poll reports a hang-up or an error unasked, and
    // consumeInput then tells whether the link still holds.
    if (ready > 0 && fds[0].revents != 0) {
      ok = connection_.consumeInput();
    } else if (Clock::now() >= due) {
      PgResult r;
      ok = query("SELECT 1", {}, r);
      if (ok) {
        {
          std::lock_guard lock(mutex_);
          ++state_.keepAlives;
        }
        publish();
      }
    }
    // Notices read with an answer count as much as those read alone, and
    // those that came while the rows were read call for another reading.
    while (ok) {
      // Notices are taken as a batch: five that came together add five to the count but cost one
      // reading.
      const size_t heard = connection_.takeNotifications().size();
      if (heard == 0) break;
      {
        std::lock_guard lock(mutex_);
        state_.notifications += heard;
      }
      ok = read();
    }
    if (!ok) lose();
  }
}

}  // namespace stats
