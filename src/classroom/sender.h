#pragma once
// Sends the lines of the local store to the class server, a few
// milliseconds at a time, between lines. The local store stays the source:
// each line has its UUID from the moment it is stored, and it is marked sent
// only once the server's commit has answered. The server inserts by UUID and
// ignores one it has, so a line sent twice (the answer lost, the program
// killed before it marked the line) arrives once.
//
// Nothing here blocks: a connection is started and moved on without
// waiting, a statement is sent and its answer read as it comes; a server
// that does not answer within its timeout is given up and tried again later.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "classroom/pgclient.h"
#include "stats/stats.h"

namespace stats {

// A stored line that has not reached the server yet.
struct OutgoingLine {
  int64_t localId = 0;
  std::string uuid;  // "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx"
  LineRecord line;
};

// The lines waiting for the server (the local store, or a fixture in tests).
class Outbox {
 public:
  virtual ~Outbox() = default;
  // The oldest lines not yet sent, at most `limit`.
  virtual std::vector<OutgoingLine> unsentLines(size_t limit) = 0;
  // Called once the server has committed them.
  virtual bool markSent(const std::vector<int64_t>& localIds) = 0;
  virtual uint64_t unsentCount() = 0;
};

struct SenderTimes {
  std::chrono::milliseconds lineBudget{4};         // the most a line's end may wait
  std::chrono::milliseconds connectTimeout{3000};  // a connection not made by then is given up
  std::chrono::milliseconds answerTimeout{3000};   // a send not answered by then is given up
  std::chrono::milliseconds retryAfter{2000};      // then the next try waits this long
  size_t batch = 200;                              // lines in one statement at most
  size_t lineBatch = 20;  // the same at a line's end, to keep within its budget
};

class LineSender {
 public:
  using Clock = std::chrono::steady_clock;

  // conninfo: libpq's connection string or URI; className: "" for none.
  LineSender(std::string conninfo, std::string className, Outbox& outbox, SenderTimes times = {});

  // Moves the sending on for at most `budget`. Never throws.
  void pump(std::chrono::milliseconds budget) noexcept { pump(budget, times_.batch); }
  // At a line's end: its budget, and batches small enough to read, send and
  // mark within it.
  void pumpLine() noexcept { pump(times_.lineBudget, times_.lineBatch); }
  // Waits up to `limit` for every waiting line to arrive (the end of a run,
  // the tests). True when none waits.
  bool drain(std::chrono::milliseconds limit) noexcept;

  uint64_t waiting() noexcept;
  // Why lines wait: the last failure, or that the server has not answered yet.
  std::string reason() const;
  // "morvane: N lines wait for the server (REASON)", or empty when none waits.
  std::string warning() noexcept;
  // Lines the server has committed in this run.
  uint64_t sent() const { return sent_; }

 private:
  enum class State { idle, connecting, ready, sending };
  void pump(std::chrono::milliseconds budget, size_t batch) noexcept;
  void step(Clock::time_point deadline, size_t batch);
  void fail(const std::string& reason, bool soon = false);
  bool sendBatch(size_t batch);

  std::string conninfo_, className_;
  Outbox& outbox_;
  SenderTimes times_;
  PgConnection connection_;
  State state_ = State::idle;
  Clock::time_point startedAt_{};  // of the connection or the send in hand
  Clock::time_point retryAt_{};
  std::vector<int64_t> inFlight_;
  bool everSent_ = false;  // a working connection broke: try again at once
  std::string reason_;
  uint64_t sent_ = 0;
};

// The sink of a run with a server: each line to the local store, then a
// few milliseconds of sending.
class ServerSink : public LineSink {
 public:
  ServerSink(LineSink& local, LineSender& sender) : local_(local), sender_(sender) {}
  void recordLine(const LineRecord& line) noexcept override {
    local_.recordLine(line);
    sender_.pumpLine();
  }

 private:
  LineSink& local_;
  LineSender& sender_;
};

}  // namespace stats
