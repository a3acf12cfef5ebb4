/*
 * Builds and takes down the chain that carries a run's rows to the class server. The outboxes
 * share one database file, the sender draws on them and the thread drives the sender. With no
 * server given every pointer stays null, which the methods test first.
 */
#include "classroom/serverlink.h"

namespace stats {

ServerLink::ServerLink(Store& store, const std::string& databasePath, const ServerOptions& options)
    : store_(store), noWait_(options.noWait) {
  if (!options.given()) return;
  const ServerIdentity id = serverIdentity(options.conninfo);
  outbox_ = std::make_unique<LocalOutbox>(databasePath, id.learner, id.server);
  testOutbox_ = std::make_unique<LocalTestOutbox>(databasePath, id.learner, id.server);
  testsKind_ = testsKind(*testOutbox_);
  sender_ = std::make_unique<LineSender>(options.conninfo, *outbox_);
  sender_->alsoSend(*testsKind_);
  examOutbox_ = std::make_unique<LocalExamOutbox>(databasePath, id.learner, id.server);
  examsKind_ = examResultsKind(*examOutbox_);
  sender_->alsoSend(*examsKind_);
  thread_ = std::make_unique<SendingThread>(*sender_);
  sink_ = std::make_unique<ServerSink>(store_, &store_, *thread_, id.learner, id.server,
                                       options.className);
}

ServerLink::~ServerLink() {
  // The thread goes before the sender and the outbox it uses.
  sink_.reset();
  thread_.reset();
}

void ServerLink::start() noexcept {
  if (thread_) thread_->wake();
}

void ServerLink::finish(const std::function<bool(uint64_t waiting)>& showing) noexcept {
  if (!thread_) return;
  try {
    const auto began = std::chrono::steady_clock::now();
    thread_->finish(noWait_ ? std::chrono::milliseconds(0) : kEndWait, [&](uint64_t waiting) {
      // At 300 ms the wait goes on without a call; at 600 ms `showing`, if given, decides.
      if (std::chrono::steady_clock::now() - began < kQuietWait || !showing) return true;
      return showing(waiting);
    });
  } catch (...) {
  }
  // Reached after an exception too; a later start() or finish() then finds no thread and does
  // nothing.
  thread_.reset();
}

// The sender outlives the thread, so this still answers after finish().
std::string ServerLink::warning() noexcept { return sender_ ? sender_->warning() : std::string(); }

}  // namespace stats
