#pragma once
// A run's link to the class server: each line and each speed test goes to
// the local store, stamped with its learner, server and class, and a thread
// of its own sends what waits, from the start of the run to its end, when
// the last rows get a few seconds more.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "classroom/examoutbox.h"
#include "classroom/outbox.h"
#include "classroom/sender.h"
#include "stats/store.h"

namespace stats {

// The settings of a class server; no conninfo, no server.
struct ServerOptions {
  std::string conninfo;   // --server or MORVANE_SERVER
  std::string className;  // --class
  bool noWait = false;    // --no-wait: the end does not wait for the last lines
  bool given() const { return !conninfo.empty(); }
};

class ServerLink {
 public:
  // How long the end of a run may wait for the last rows to arrive, and
  // how long it waits before it says so.
  static constexpr std::chrono::milliseconds kEndWait{5000};
  static constexpr std::chrono::milliseconds kQuietWait{500};

  // store: where each line and test is kept first; databasePath: its file.
  ServerLink(Store& store, const std::string& databasePath, const ServerOptions& options);
  ~ServerLink();
  // Where the run's lines go: the store alone with no server given.
  LineSink& sink() { return sink_ ? static_cast<LineSink&>(*sink_) : store_; }
  // Where the run's speed tests go, and their bests come from.
  TestBook& tests() { return sink_ ? static_cast<TestBook&>(*sink_) : store_; }
  // The start of a run: what waits from earlier runs starts on its way.
  void start() noexcept;
  // The end: what still waits gets up to kEndWait (none with --no-wait).
  // After kQuietWait `showing(waiting)` is called every few tens of
  // milliseconds; false from it stops the wait.
  void finish(const std::function<bool(uint64_t waiting)>& showing = {}) noexcept;
  // What waits, "3 lines and 1 test", as the sending last counted it (while
  // the end waits); empty with no server.
  std::string waitingText() const { return thread_ ? thread_->waitingText() : std::string(); }
  // What waits and why, one "morvane: ..." line each, or empty.
  std::string warning() noexcept;

 private:
  Store& store_;
  bool noWait_ = false;
  std::unique_ptr<LocalOutbox> outbox_;
  std::unique_ptr<LocalTestOutbox> testOutbox_;
  std::unique_ptr<SendKind> testsKind_;
  std::unique_ptr<LocalExamOutbox> examOutbox_;
  std::unique_ptr<SendKind> examsKind_;
  std::unique_ptr<LineSender> sender_;
  std::unique_ptr<SendingThread> thread_;
  std::unique_ptr<ServerSink> sink_;
};

}  // namespace stats
