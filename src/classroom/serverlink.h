#pragma once
// A run's link to the class server: the lines go to the local store first,
// then a few milliseconds of sending at each line's end; the lines that
// wait are tried at the start of the run, and once more at its end.

#include <chrono>
#include <memory>
#include <string>

#include "classroom/outbox.h"
#include "classroom/sender.h"

namespace stats {

// The settings of a class server; no conninfo, no server.
struct ServerOptions {
  std::string conninfo;   // --server or MORVANE_SERVER
  std::string className;  // --class
  bool given() const { return !conninfo.empty(); }
};

class ServerLink {
 public:
  // How long the end of a run may wait for the last lines to arrive.
  static constexpr std::chrono::milliseconds kEndWait{500};

  // store: where each line is kept first; databasePath: its file.
  ServerLink(LineSink& store, const std::string& databasePath, const ServerOptions& options);
  // Where the run's lines go: the store alone with no server given.
  LineSink& sink() { return sink_ ? static_cast<LineSink&>(*sink_) : store_; }
  // The start of a run: a line end's worth of sending.
  void start() noexcept;
  // The end: what still waits gets up to kEndWait.
  void finish() noexcept;
  // "morvane: N lines wait for the server (REASON)", or empty.
  std::string warning() noexcept;

 private:
  LineSink& store_;
  std::unique_ptr<LocalOutbox> outbox_;
  std::unique_ptr<LineSender> sender_;
  std::unique_ptr<ServerSink> sink_;
};

}  // namespace stats
