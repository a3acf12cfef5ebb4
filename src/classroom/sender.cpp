#include "classroom/sender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <variant>

#include "stats/linecodec.h"

namespace stats {

namespace {

using namespace linecodec;

// The server gives each line its learner (the session user) itself; a
// learner can not name another. Each field goes as an array, one element a
// line; each strike field as one text a line, its numbers parted by blanks.
std::string insertStatement() {
  std::string names = "id", arrays = "$2::uuid[]", values = "u.id, $1";
  int parameter = 3;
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
  return "INSERT INTO morvane.lines(id, class, " + columns(Place::server, false) + ", " +
         strikeColumns() + ") SELECT " + values + " FROM unnest(" + arrays + ") AS u(" + names +
         ") ON CONFLICT (id) DO NOTHING";
}

// The server's 32-bit columns and its sums must stay numbers: a figure
// beyond them (a pause of weeks, a damaged file) goes as the nearest it can
// hold, so that one such line never keeps the lines after it waiting.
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

std::string realText(double s) {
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
  const auto stored = [](const Field& f) { return storedIn(f, Place::server); };
  const size_t lineColumns = static_cast<size_t>(std::ranges::count_if(fields(), stored));
  // One list of element texts a parameter after the class: the ids, each
  // field's, then each strike field's.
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
  PgParams params = {className_, pgTextArray(texts[0])};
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
