#include "classroom/sender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <variant>

#include "base/printable.h"
#include "stats/linecodec.h"

namespace stats {

namespace {

using namespace std::chrono_literals;

using namespace linecodec;

// The server gives each line its learner (the session user) itself; a
// learner can not name another. Each field goes as an array, one element a
// line (its class among them); each strike field as one text a line, its
// numbers parted by blanks.
std::string insertStatement() {
  std::string names = "id", arrays = "$1::uuid[]", values = "u.id";
  int parameter = 2;
  for (const Field& f : fields()) {
    if (!storedIn(f, Place::server)) continue;
    names += std::string(", ") + f.name;
    arrays += ", $" + std::to_string(parameter++) + "::" + f.serverType + "[]";
    values += std::string(", u.") + f.name;
  }
  for (const StrikeField& f : strikeFields()) {
    names += std::string(", ") + f.name;
    arrays += ", $" + std::to_string(parameter++) + "::text[]";
    values += std::string(", string_to_array(u.") + f.name + ", ' ')::" + f.serverType;
  }
  return "INSERT INTO morvane.lines(id, " + columns(Place::server, false) + ", " + strikeColumns() +
         ") SELECT " + values + " FROM unnest(" + arrays + ") AS u(" + names +
         ") ON CONFLICT (id) DO NOTHING";
}

// The server's columns are 32-bit: a figure beyond them (a pause of weeks,
// a damaged file) goes as the nearest it can hold, and the server's own
// limits then judge the line.
int64_t held(int64_t n, const char* serverType) {
  if (std::string_view(serverType).starts_with("integer"))
    return std::clamp<int64_t>(n, INT32_MIN, INT32_MAX);
  return n;
}

// {1,2,3} of numbers already in their text form.
std::string numberArray(const std::vector<std::string>& numbers) {
  std::string out = "{";
  for (const std::string& n : numbers) {
    if (out.size() > 1) out += ',';
    out += n;
  }
  return out + "}";
}

// A real as the server reads it, not a number and infinities too: the
// server's limits refuse those, and the line is set aside.
std::string realText(double s) {
  if (std::isnan(s)) return "NaN";
  if (std::isinf(s)) return s > 0 ? "Infinity" : "-Infinity";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", s);
  return text;
}

// What the server says of a line itself, not of the connection or the
// rights: bad data (22), a broken limit (23), a limit of the server's (54),
// or the insert trigger's refusal (P0001). Sending such a line again would
// be refused again.
bool refusesTheLine(const std::string& state) {
  return state.rfind("22", 0) == 0 || state.rfind("23", 0) == 0 || state.rfind("54", 0) == 0 ||
         state == "P0001";
}

std::string linesText(uint64_t n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); }

}  // namespace

LineSender::LineSender(std::string conninfo, Outbox& outbox, SenderTimes times)
    : conninfo_(std::move(conninfo)), outbox_(outbox), times_(times) {
  // connect_timeout or PGCONNECT_TIMEOUT, as libpq reads them (at least 2 s).
  const ServerIdentity id = serverIdentity(conninfo_);
  if (id.connectTimeoutSeconds > 0)
    times_.connectTimeout = std::chrono::seconds(std::max(2, id.connectTimeoutSeconds));
}

void LineSender::fail(const std::string& reason, bool soon) {
  connection_.close();
  state_ = State::idle;
  inFlight_.clear();
  reason_ = reason.empty() ? "the server did not say why" : reason;
  if (soon) {
    retryAt_ = Clock::now();
    return;
  }
  backoff_ =
      backoff_.count() == 0 ? times_.retryAfter : std::min(backoff_ * 2, times_.longestRetry);
  retryAt_ = Clock::now() + backoff_;
}

bool LineSender::sendBatch() {
  const std::vector<OutgoingLine> lines = outbox_.unsentLines(oneByOne_ > 0 ? 1 : times_.batch);
  if (lines.empty()) return false;
  const auto stored = [](const Field& f) { return storedIn(f, Place::server); };
  const size_t lineColumns = static_cast<size_t>(std::ranges::count_if(fields(), stored));
  // One list of element texts a parameter: the ids, each field's, then
  // each strike field's.
  std::vector<std::vector<std::string>> texts(1 + lineColumns + strikeFields().size());
  inFlight_.clear();
  for (const OutgoingLine& o : lines) {
    inFlight_.push_back(o.localId);
    texts[0].push_back(o.uuid);
    size_t c = 1;
    for (const Field& f : fields()) {
      if (!stored(f)) continue;
      const Value v = f.get(o.line);
      std::string& text = texts[c++].emplace_back();
      if (const auto* n = std::get_if<int64_t>(&v)) text = std::to_string(held(*n, f.serverType));
      if (const auto* r = std::get_if<double>(&v)) text = realText(*r);
      if (const auto* t = std::get_if<std::string>(&v)) text = *t;
    }
    for (const StrikeField& f : strikeFields()) {
      std::string& text = texts[c++].emplace_back();
      for (const KeyStrike& k : o.line.strikes) {
        if (!text.empty()) text += ' ';
        text += std::to_string(held(f.get(k), f.serverType));
      }
    }
  }
  PgParams params = {pgTextArray(texts[0])};
  size_t c = 1;
  for (const Field& f : fields()) {
    if (!stored(f)) continue;
    params.emplace_back(f.kind == Kind::text ? pgTextArray(texts[c]) : numberArray(texts[c]));
    ++c;
  }
  for (; c < texts.size(); ++c) params.emplace_back(pgTextArray(texts[c]));
  static const std::string kInsert = insertStatement();
  if (!connection_.send(kInsert, params)) {
    fail(connection_.error(), everSent_);
    return false;
  }
  state_ = State::sending;
  startedAt_ = Clock::now();
  return true;
}

void LineSender::refused(const PgResult& result) {
  if (inFlight_.size() > 1) {
    // One line of the batch spoils it: the lines go one at a time until the
    // batch's worth has passed, and only the refused one is set aside.
    oneByOne_ = inFlight_.size();
  } else {
    refusedReason_ = result.error();
    if (outbox_.setAside(inFlight_.front(), refusedReason_)) ++setAside_;
    if (oneByOne_ > 0) --oneByOne_;
  }
  inFlight_.clear();
  state_ = State::ready;
}

void LineSender::step(Clock::time_point deadline) {
  for (;;) {
    const auto now = Clock::now();
    switch (state_) {
      case State::idle:
        if (now < retryAt_ || outbox_.unsentCount() == 0) return;
        if (!connection_.startConnect(conninfo_)) {
          fail(connection_.error());
          return;
        }
        state_ = State::connecting;
        startedAt_ = now;
        everSent_ = false;
        break;
      case State::connecting: {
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
          // No rights, no schema: the lines wait until that is put right.
          fail(result.error());
          return;
        }
        outbox_.markSent(inFlight_);
        sent_ += inFlight_.size();
        if (oneByOne_ > 0) --oneByOne_;
        inFlight_.clear();
        everSent_ = true;
        backoff_ = 0ms;
        reason_.clear();
        state_ = State::ready;
        break;
      }
    }
  }
}

void LineSender::pump(std::chrono::milliseconds budget) noexcept {
  try {
    step(Clock::now() + budget);
  } catch (...) {
    fail("out of memory");
  }
}

LineSender::Clock::time_point LineSender::nextWork() noexcept {
  if (state_ != State::idle) return Clock::now();
  if (waiting() == 0) return Clock::time_point::max();
  return retryAt_;
}

bool LineSender::drain(std::chrono::milliseconds limit) noexcept {
  const auto end = Clock::now() + limit;
  for (;;) {
    if (waiting() == 0) return true;
    const auto now = Clock::now();
    if (now >= end) return false;
    if (state_ == State::idle && retryAt_ > now) {
      if (retryAt_ >= end) return false;
      std::this_thread::sleep_until(retryAt_);
      continue;
    }
    pump(std::chrono::duration_cast<std::chrono::milliseconds>(end - now) + 1ms);
  }
}

uint64_t LineSender::waiting() noexcept {
  try {
    return outbox_.unsentCount();
  } catch (...) {
    return 0;
  }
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
    const uint64_t n = waiting();
    if (n > 0)
      add(linesText(n) + (n == 1 ? " waits" : " wait") + " for the server (" + reason() + ")");
    for (const OtherLines& o : outbox_.othersWaiting()) {
      const std::string name = printable(o.learner);
      const std::string verb = o.count == 1 ? " waits" : " wait";
      if (serverIdentity(conninfo_).learner == o.learner)
        add(linesText(o.count) + " of " + name + verb + " for a run with their server (" +
            printable(o.server) + ")");
      else
        add(linesText(o.count) + " of " + name + verb + " for " + name + "'s next run");
    }
    if (setAside_ > 0)
      add(linesText(setAside_) + (setAside_ == 1 ? " was" : " were") +
          " set aside: the server refused " + (setAside_ == 1 ? "it" : "them") + " (" +
          printable(refusedReason_) + ")");
    return out;
  } catch (...) {
    return {};
  }
}

SendingThread::SendingThread(LineSender& sender) : sender_(sender) {
  thread_ = std::thread([this] { run(); });
}

SendingThread::~SendingThread() {
  stopping_ = true;
  signal();
  if (thread_.joinable()) thread_.join();
}

void SendingThread::wake() noexcept {
  if (!woken_.exchange(true)) signal();
}

void SendingThread::run() {
  while (!stopping_) {
    // A line stored from here on is seen by this round, or wakes the next;
    // the wake-ups that came meanwhile are this round's.
    while (signal_.try_acquire()) {
    }
    woken_ = false;
    // At the end every try is made at once, whatever the last failure's wait.
    if (ending_) sender_.tryNow();
    // Short slices, so that the end of a run is never kept waiting for one.
    sender_.pump(50ms);
    waiting_ = sender_.waiting();
    resting_ = sender_.resting();
    sent_ = sender_.sent();
    const auto next = sender_.nextWork();
    ++rounds_;
    if (stopping_ || next <= LineSender::Clock::now()) continue;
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
  const uint64_t counted = rounds_;
  signal();
  bool none = false;
  for (;;) {
    // A count from a round begun after the end began.
    const bool fresh = rounds_ > counted + 1;
    if (fresh && waiting_ == 0) {
      none = true;
      break;
    }
    if (LineSender::Clock::now() >= end) break;
    if (fresh && resting_) break;
    if (still && fresh && !still(waiting_)) break;
    std::this_thread::sleep_for(20ms);
  }
  stopping_ = true;
  signal();
  if (thread_.joinable()) thread_.join();
  return none;
}

void ServerSink::recordLine(const LineRecord& line) noexcept {
  try {
    LineRecord stamped = line;
    stamped.learner = learner_;
    stamped.server = server_;
    stamped.className = className_;
    local_.recordLine(stamped);
  } catch (...) {
    local_.recordLine(line);
  }
  sending_.wake();
}

}  // namespace stats
