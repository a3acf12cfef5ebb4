#pragma once
// A run's link to the class server: each line goes to the local store,
// stamped with its learner, server and class, and a thread of its own sends
// what waits, from the start of the run to its end, when the last lines get
// a few seconds more.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "classroom/outbox.h"
#include "classroom/sender.h"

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
  // How long the end of a run may wait for the last lines to arrive, and
  // how long it waits before it says so.
  static constexpr std::chrono::milliseconds kEndWait{5000};
  static constexpr std::chrono::milliseconds kQuietWait{500};

  // store: where each line is kept first; databasePath: its file.
  ServerLink(LineSink& store, const std::string& databasePath, const ServerOptions& options);
  ~ServerLink();
  // Where the run's lines go: the store alone with no server given.
  LineSink& sink() { return sink_ ? static_cast<LineSink&>(*sink_) : store_; }
  // The start of a run: what waits from earlier runs starts on its way.
  void start() noexcept;
  // The end: what still waits gets up to kEndWait (none with --no-wait).
  // After kQuietWait `showing(waiting)` is called every few tens of
  // milliseconds; false from it stops the wait.
  void finish(const std::function<bool(uint64_t waiting)>& showing = {}) noexcept;
  // What waits and why, one "morvane: ..." line each, or empty.
  std::string warning() noexcept;

 private:
  LineSink& store_;
  bool noWait_ = false;
  std::unique_ptr<LocalOutbox> outbox_;
  std::unique_ptr<LineSender> sender_;
  std::unique_ptr<SendingThread> thread_;
  std::unique_ptr<ServerSink> sink_;
};

}  // namespace stats
