#include "classroom/serverlink.h"

namespace stats {

ServerLink::ServerLink(LineSink& store, const std::string& databasePath,
                       const ServerOptions& options)
    : store_(store) {
  if (!options.given()) return;
  outbox_ = std::make_unique<LocalOutbox>(databasePath);
  sender_ = std::make_unique<LineSender>(options.conninfo, options.className, *outbox_);
  sink_ = std::make_unique<ServerSink>(store_, *sender_);
}

void ServerLink::start() noexcept {
  if (sender_) sender_->pumpLine();
}

void ServerLink::finish() noexcept {
  if (sender_) sender_->drain(kEndWait);
}

std::string ServerLink::warning() noexcept { return sender_ ? sender_->warning() : std::string(); }

}  // namespace stats
