#include "classroom/sender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <thread>

namespace stats {

namespace {

// The server gives each line its learner (the session user) itself; a
// learner can not name another.
constexpr const char* kInsert =
    "INSERT INTO morvane.lines(id, class, when_utc, mode, course_line, keys, errors, seconds,"
    " keys_per_minute, accuracy, wpm, words, ended, expected, typed, ms)"
    " SELECT u.id, $1, u.when_utc, u.mode, u.course_line, u.keys, u.errors, u.seconds, u.kpm,"
    " u.accuracy, u.wpm, u.words, u.ended, string_to_array(u.expected, ' ')::integer[],"
    " string_to_array(u.typed, ' ')::integer[], string_to_array(u.ms, ' ')::integer[]"
    " FROM unnest($2::uuid[], $3::bigint[], $4::text[], $5::integer[], $6::integer[], "
    "$7::integer[],"
    " $8::float8[], $9::integer[], $10::integer[], $11::integer[], $12::integer[], $13::text[],"
    " $14::text[], $15::text[], $16::text[])"
    " AS u(id, when_utc, mode, course_line, keys, errors, seconds, kpm, accuracy, wpm, words, "
    "ended,"
    " expected, typed, ms)"
    " ON CONFLICT (id) DO NOTHING";

const char* endName(LineEnd end) {
  switch (end) {
    case LineEnd::done:
      return "done";
    case LineEnd::escaped:
      return "escaped";
    case LineEnd::skipped:
      return "skipped";
  }
  return "done";
}

// The server's columns are 32-bit and its sums must stay numbers: a figure
// beyond them (a pause of weeks, a damaged file) goes as the nearest it can
// hold, so that one such line never keeps the lines after it waiting.
int64_t held(uint32_t n) { return std::min<int64_t>(n, INT32_MAX); }

std::string secondsText(double s) {
  if (!std::isfinite(s)) return "0";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", s);
  return text;
}

}  // namespace

LineSender::LineSender(std::string conninfo, std::string className, Outbox& outbox,
                       SenderTimes times)
    : conninfo_(std::move(conninfo)),
      className_(std::move(className)),
      outbox_(outbox),
      times_(times) {}

void LineSender::fail(const std::string& reason, bool soon) {
  connection_.close();
  state_ = State::idle;
  inFlight_.clear();
  reason_ = reason.empty() ? "the server did not say why" : reason;
  retryAt_ = Clock::now() + (soon ? std::chrono::milliseconds(0) : times_.retryAfter);
}

bool LineSender::sendBatch(size_t batch) {
  const std::vector<OutgoingLine> lines = outbox_.unsentLines(batch);
  if (lines.empty()) return false;
  std::vector<std::string> ids, modes, ends, expected, typed, ms;
  std::vector<int64_t> whens;
  std::vector<int64_t> courseLines, keys, errors, kpms, accuracies, wpms, words;
  std::string seconds = "{";
  inFlight_.clear();
  for (const OutgoingLine& o : lines) {
    const LineRecord& r = o.line;
    inFlight_.push_back(o.localId);
    ids.push_back(o.uuid);
    whens.push_back(r.whenUtc);
    modes.push_back(r.mode);
    courseLines.push_back(r.courseLine);
    keys.push_back(held(r.keys));
    errors.push_back(held(r.errors));
    if (seconds.size() > 1) seconds += ',';
    seconds += secondsText(r.seconds);
    kpms.push_back(held(r.keysPerMinute));
    accuracies.push_back(held(r.accuracy));
    wpms.push_back(held(r.wordsPerMinute));
    words.push_back(held(r.words));
    ends.emplace_back(endName(r.end));
    std::string e, t, m;
    for (const KeyStrike& k : r.strikes) {
      if (!e.empty()) {
        e += ' ';
        t += ' ';
        m += ' ';
      }
      e += std::to_string(k.expected);
      t += std::to_string(k.typed);
      m += std::to_string(held(k.ms));
    }
    expected.push_back(std::move(e));
    typed.push_back(std::move(t));
    ms.push_back(std::move(m));
  }
  seconds += '}';
  const PgParams params = {className_,
                           pgTextArray(ids),
                           pgNumberArray(whens),
                           pgTextArray(modes),
                           pgNumberArray(courseLines),
                           pgNumberArray(keys),
                           pgNumberArray(errors),
                           seconds,
                           pgNumberArray(kpms),
                           pgNumberArray(accuracies),
                           pgNumberArray(wpms),
                           pgNumberArray(words),
                           pgTextArray(ends),
                           pgTextArray(expected),
                           pgTextArray(typed),
                           pgTextArray(ms)};
  if (!connection_.send(kInsert, params)) {
    fail(connection_.error(), everSent_);
    return false;
  }
  state_ = State::sending;
  startedAt_ = Clock::now();
  return true;
}

void LineSender::step(Clock::time_point deadline, size_t batch) {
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
        if (now >= deadline || !sendBatch(batch)) return;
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
          // Refused (no rights, no schema): the lines wait until that is put right.
          fail(result.error());
          return;
        }
        outbox_.markSent(inFlight_);
        sent_ += inFlight_.size();
        inFlight_.clear();
        everSent_ = true;
        reason_.clear();
        state_ = State::ready;
        break;
      }
    }
  }
}

void LineSender::pump(std::chrono::milliseconds budget, size_t batch) noexcept {
  try {
    step(Clock::now() + budget, batch);
  } catch (...) {
    fail("out of memory");
  }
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
    pump(std::chrono::duration_cast<std::chrono::milliseconds>(end - now) +
         std::chrono::milliseconds(1));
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
    const uint64_t n = waiting();
    if (n == 0) return {};
    return "morvane: " + std::to_string(n) + (n == 1 ? " line waits" : " lines wait") +
           " for the server (" + reason() + ")";
  } catch (...) {
    return {};
  }
}

}  // namespace stats
