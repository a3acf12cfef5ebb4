#pragma once
// Sends the lines and speed tests of the local store to the class server,
// on a thread of its own (SendingThread), so that no key and no line's end
// ever waits for the network. The local store stays the source: each row
// has its UUID from the moment it is stored, and it is marked sent only
// once the server's commit has answered. The server inserts by UUID and
// ignores one it has, so a row sent twice (the answer lost, the program
// killed before it marked the row) arrives once.
//
// A connection is started and moved on without blocking, a statement is
// sent and its answer read as it comes; a server that does not answer
// within its limit is given up and tried again later, each time a little
// later than the last.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "classroom/pgclient.h"
#include "stats/speedtests.h"
#include "stats/stats.h"

namespace stats {

// A stored line that has not reached the server yet.
struct OutgoingLine {
  int64_t localId = 0;
  std::string uuid;  // "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx"
  LineRecord line;   // with its class (className, empty for none)
};

// A stored speed test that has not reached the server yet.
struct OutgoingTest {
  int64_t localId = 0;
  std::string uuid;
  TestRecord test;  // with its class (className, empty for none)
};

// Rows waiting for another learner or server than this run's.
struct OtherLines {
  std::string learner, server;
  uint64_t count = 0;
};

// Rows of one kind waiting for the server (the local store, or a fixture
// in tests).
class WaitingRows {
 public:
  virtual ~WaitingRows() = default;
  // Called once the server has committed them.
  virtual bool markSent(const std::vector<int64_t>& localIds) = 0;
  // The server refused the row itself: it waits no more.
  virtual bool setAside(int64_t localId, const std::string& reason) = 0;
  virtual uint64_t unsentCount() = 0;
  // What waits for others, for the end's message.
  virtual std::vector<OtherLines> othersWaiting() { return {}; }
};

// The lines waiting for the server.
class Outbox : public WaitingRows {
 public:
  // The oldest lines not yet sent, at most `limit`.
  virtual std::vector<OutgoingLine> unsentLines(size_t limit) = 0;
};

// The speed tests waiting for the server.
class TestOutbox : public WaitingRows {
 public:
  // The oldest tests not yet sent, at most `limit`.
  virtual std::vector<OutgoingTest> unsentTests(size_t limit) = 0;
};

// A column of a kind's table on the server, after its id.
struct ServerColumn {
  // A number, a text, or an array of whole numbers (each row's value is its
  // elements parted by blanks).
  enum class As { number, text, numbers };
  std::string name;
  std::string serverType;  // "integer", "double precision", "text", "integer[]"
  As as = As::number;
};

// One row ready to go: its kind's columns' values as text, in their order.
struct OutgoingRow {
  int64_t localId = 0;
  std::string uuid;
  std::vector<std::string> values;
};

// One kind of row the sender sends (lines, speed tests, ...): a table of its
// own on the server, which takes each row once by its UUID, and where its
// rows wait. The connection, the batches, the refused rows, the retries and
// the end's counts are the sender's, the same for every kind.
class SendKind {
 public:
  virtual ~SendKind() = default;
  // The row as the end's message counts it: "line", "lines".
  virtual const char* one() const = 0;
  virtual const char* many() const = 0;
  // The table on the server: "morvane.lines".
  virtual const char* table() const = 0;
  virtual const std::vector<ServerColumn>& columns() const = 0;
  virtual WaitingRows& rows() = 0;
  // The oldest rows not yet sent, at most `limit`, each with a value for
  // every column.
  virtual std::vector<OutgoingRow> unsentRows(size_t limit) = 0;
  // What is kept with a row the server refused: the server's words.
  virtual std::string refusal(const PgResult& result) const { return result.error(); }
};

// The speed tests as a kind (morvane.tests), from where they wait.
std::unique_ptr<SendKind> testsKind(TestOutbox& tests);

// The values of a kind's row as the server reads them.
namespace outgoing {
// A whole number as a column of that type holds it: one beyond a 32-bit
// column (a pause of weeks, a damaged file) goes as the nearest it can
// hold, and the server's own limits then judge the row.
std::string whole(int64_t n, const std::string& serverType);
// A real, not a number and infinities too (the server's limits refuse
// those, and the row is set aside).
std::string real(double r);
// A test's figures, when_utc to missed, as the server's tests name them:
// the columns, and a test's values in their order.
void addTestFigureColumns(std::vector<ServerColumn>& columns);
void addTestFigures(std::vector<std::string>& values, const TestRecord& test);
// The strikes, through the line codec's strike columns (expected, typed,
// ms): the columns, and the values of a row's strikes.
void addStrikeColumns(std::vector<ServerColumn>& columns);
void addStrikes(std::vector<std::string>& values, const std::vector<KeyStrike>& strikes);
}  // namespace outgoing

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

  // The most kinds one sender sends.
  static constexpr size_t kMostKinds = 4;

  // conninfo: libpq's connection string or URI. Sends the outbox's lines,
  // and the rows of each kind added, in that order.
  LineSender(std::string conninfo, Outbox& outbox, SenderTimes times = {});
  ~LineSender();
  // One more kind to send, before the sending starts; false past kMostKinds.
  bool alsoSend(SendKind& kind);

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

  // The rows waiting, of every kind.
  uint64_t waiting() noexcept;
  // Those of each kind, in the kinds' order (the lines first).
  std::vector<uint64_t> waitingOfEach() noexcept;
  // "2 lines and 1 test": counts of each kind, in the kinds' order, as a
  // person reads them; the kinds with none are left out.
  std::string countsText(const std::vector<uint64_t>& counts) const;
  // Why rows wait: the last failure, or that the server has not answered yet.
  std::string reason() const;
  // What the end of a run says: rows that wait and why, rows of others,
  // rows set aside; empty when there is nothing to say.
  std::string warning() noexcept;
  // Rows the server has committed in this run.
  uint64_t sent() const { return sent_; }
  // Rows the server refused in this run, and its words for the last.
  uint64_t setAside() const { return setAside_; }

 private:
  enum class State { idle, connecting, ready, sending };
  void step(Clock::time_point deadline);
  void fail(const std::string& reason, bool soon = false);
  bool sendBatch();
  void refused(const PgResult& result);

  uint64_t unsentTotal();

  std::string conninfo_;
  std::unique_ptr<SendKind> lines_;
  std::vector<SendKind*> kinds_;      // the lines first
  std::vector<std::string> inserts_;  // each kind's statement
  SenderTimes times_;
  PgConnection connection_;
  State state_ = State::idle;
  Clock::time_point startedAt_{};  // of the connection or the send in hand
  Clock::time_point retryAt_{};
  std::chrono::milliseconds backoff_{0};
  std::vector<int64_t> inFlight_;
  size_t inFlightKind_ = 0;  // the kind of the rows in flight, or sent alone
  size_t oneByOne_ = 0;      // rows still to send alone, to find the one refused
  bool everSent_ = false;    // a working connection broke: try again at once
  std::string reason_, refusedReason_;
  uint64_t sent_ = 0, setAside_ = 0;
  std::vector<uint64_t> setAsideOf_;  // of each kind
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
  // The rows waiting, as the thread last counted them.
  uint64_t waiting() const { return waiting_; }
  // "3 lines and 1 test", as the thread last counted them.
  std::string waitingText() const;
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
  std::array<std::atomic<uint64_t>, LineSender::kMostKinds> waitingOf_{};
  // The rounds begun, and the number of the last one that counted what waits.
  std::atomic<uint64_t> begun_{0}, counted_{0};
  std::atomic<bool> resting_{false};
  std::atomic<uint64_t> sent_{0};
  std::thread thread_;
};

// The sink of a run with a server: each line and each test to the local
// store, stamped with its learner, server and class, then the sending
// thread woken. The bests are read from the local store.
class ServerSink : public LineSink, public TestBook {
 public:
  ServerSink(LineSink& local, SendingThread& sending, std::string learner, std::string server,
             std::string className)
      : local_(local),
        sending_(sending),
        learner_(std::move(learner)),
        server_(std::move(server)),
        className_(std::move(className)) {}
  // tests: where the tests are kept (none: the tests are not kept).
  ServerSink(LineSink& local, TestBook* tests, SendingThread& sending, std::string learner,
             std::string server, std::string className)
      : ServerSink(local, sending, std::move(learner), std::move(server), std::move(className)) {
    tests_ = tests;
  }
  void recordLine(const LineRecord& line) noexcept override;
  bool recordTest(const TestRecord& test) noexcept override;
  std::optional<double> bestNetWpm(const TestKind& kind) const override;
  std::vector<double> recentNetWpm(const TestKind& kind, size_t count) const override;

 private:
  LineSink& local_;
  TestBook* tests_ = nullptr;
  SendingThread& sending_;
  std::string learner_, server_, className_;
};

}  // namespace stats
