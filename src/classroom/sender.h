#pragma once
// Sends the lines of the local store to the class server, on a thread of
// its own (SendingThread), so that no key and no line's end ever waits for
// the network. The local store stays the source: each line has its UUID
// from the moment it is stored, and it is marked sent only once the
// server's commit has answered. The server inserts by UUID and ignores one
// it has, so a line sent twice (the answer lost, the program killed before
// it marked the line) arrives once.
//
// A connection is started and moved on without blocking, a statement is
// sent and its answer read as it comes; a server that does not answer
// within its limit is given up and tried again later, each time a little
// later than the last.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "classroom/pgclient.h"
#include "stats/stats.h"

namespace stats {

// A stored line that has not reached the server yet.
struct OutgoingLine {
  int64_t localId = 0;
  std::string uuid;  // "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx"
  LineRecord line;   // with its class (className, empty for none)
};

// Lines waiting for another learner or server than this run's.
struct OtherLines {
  std::string learner, server;
  uint64_t count = 0;
};

// The lines waiting for the server (the local store, or a fixture in tests).
class Outbox {
 public:
  virtual ~Outbox() = default;
  // The oldest lines not yet sent, at most `limit`.
  virtual std::vector<OutgoingLine> unsentLines(size_t limit) = 0;
  // Called once the server has committed them.
  virtual bool markSent(const std::vector<int64_t>& localIds) = 0;
  // The server refused the line itself: it waits no more.
  virtual bool setAside(int64_t localId, const std::string& reason) = 0;
  virtual uint64_t unsentCount() = 0;
  // What waits for others, for the end's message.
  virtual std::vector<OtherLines> othersWaiting() { return {}; }
};

struct SenderTimes {
  // A sign-in with a password takes several round trips, each the link's
  // delay twice: the limits are for a server that is gone, not a slow one.
  std::chrono::milliseconds connectTimeout{10000};  // unless the string or PGCONNECT_TIMEOUT says
  std::chrono::milliseconds answerTimeout{10000};
  std::chrono::milliseconds retryAfter{1000};     // the first wait after a failure
  std::chrono::milliseconds longestRetry{60000};  // each failure doubles it up to this
  size_t batch = 200;                             // lines in one statement at most
};

class LineSender {
 public:
  using Clock = std::chrono::steady_clock;

  // conninfo: libpq's connection string or URI.
  LineSender(std::string conninfo, Outbox& outbox, SenderTimes times = {});

  // Moves the sending on for at most `budget`. Never throws.
  void pump(std::chrono::milliseconds budget) noexcept;
  // Waits up to `limit` for every waiting line to arrive (the end of a run,
  // the tests). True when none waits.
  bool drain(std::chrono::milliseconds limit) noexcept;
  // When pump has something to do again: now while a connection or a send
  // is in hand, the next try after a failure, or never while no line waits.
  Clock::time_point nextWork() noexcept;
  // The next pump tries at once, whatever the last failure said.
  void tryNow() noexcept { retryAt_ = Clock::time_point{}; }
  // Failed, and waiting for its next try.
  bool resting() const { return state_ == State::idle && retryAt_ > Clock::now(); }

  uint64_t waiting() noexcept;
  // Why lines wait: the last failure, or that the server has not answered yet.
  std::string reason() const;
  // What the end of a run says: lines that wait and why, lines of others,
  // lines set aside; empty when there is nothing to say.
  std::string warning() noexcept;
  // Lines the server has committed in this run.
  uint64_t sent() const { return sent_; }
  // Lines the server refused in this run, and its words for the last.
  uint64_t setAside() const { return setAside_; }

 private:
  enum class State { idle, connecting, ready, sending };
  void step(Clock::time_point deadline);
  void fail(const std::string& reason, bool soon = false);
  bool sendBatch();
  void refused(const PgResult& result);

  std::string conninfo_;
  Outbox& outbox_;
  SenderTimes times_;
  PgConnection connection_;
  State state_ = State::idle;
  Clock::time_point startedAt_{};  // of the connection or the send in hand
  Clock::time_point retryAt_{};
  std::chrono::milliseconds backoff_{0};
  std::vector<int64_t> inFlight_;
  size_t oneByOne_ = 0;    // lines still to send alone, to find the one refused
  bool everSent_ = false;  // a working connection broke: try again at once
  std::string reason_, refusedReason_;
  uint64_t sent_ = 0, setAside_ = 0;
};

// Runs a sender on its own thread while a run lasts: woken when a line is
// stored, sleeping while nothing waits or until its next try.
class SendingThread {
 public:
  explicit SendingThread(LineSender& sender);
  ~SendingThread();
  SendingThread(const SendingThread&) = delete;
  SendingThread& operator=(const SendingThread&) = delete;

  // A line was stored. Takes a few microseconds, never the network's time.
  void wake() noexcept;
  // The end of a run: waits up to `limit` for the last lines, calling
  // `still(waiting)` every few tens of milliseconds (false stops the wait),
  // then stops the thread. A try at the end that fails (no server there,
  // refused) ends the wait too: the lines wait for the next run. True when
  // none waits.
  bool finish(std::chrono::milliseconds limit,
              const std::function<bool(uint64_t waiting)>& still = {});
  // The lines waiting, as the thread last counted them.
  uint64_t waiting() const { return waiting_; }
  // The lines committed in this run, as the thread last counted them.
  uint64_t sent() const { return sent_; }

 private:
  void run();
  void signal() noexcept { signal_.release(); }
  LineSender& sender_;
  // The typing thread never waits on a lock of the sending thread's (whose
  // holder the machine may have put aside): a wake-up is a flag and a
  // semaphore's release, at most one of them outstanding.
  std::counting_semaphore<8> signal_{0};
  std::atomic<bool> woken_{false}, stopping_{false}, ending_{false};
  std::atomic<uint64_t> waiting_{0};
  std::atomic<uint64_t> rounds_{0};
  std::atomic<bool> resting_{false};
  std::atomic<uint64_t> sent_{0};
  std::thread thread_;
};

// The sink of a run with a server: each line to the local store, stamped
// with its learner, server and class, then the sending thread woken.
class ServerSink : public LineSink {
 public:
  ServerSink(LineSink& local, SendingThread& sending, std::string learner, std::string server,
             std::string className)
      : local_(local),
        sending_(sending),
        learner_(std::move(learner)),
        server_(std::move(server)),
        className_(std::move(className)) {}
  void recordLine(const LineRecord& line) noexcept override;

 private:
  LineSink& local_;
  SendingThread& sending_;
  std::string learner_, server_, className_;
};

}  // namespace stats
