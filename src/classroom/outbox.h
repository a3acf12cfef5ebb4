#pragma once
// The lines of the local statistics database that the class server does
// not have yet. A connection of its own beside the store's (the database is
// in WAL mode, so the two never wait for each other while one tutor runs),
// so the store's writing of a line stays as it is.
//
// Each line belongs to the learner and server it was stored for: an outbox
// hands out only those of its own learner and server (and the lines stored
// before lines kept their owner, which no one else can claim), so that a
// run as bob never sends alice's lines.

#include <memory>
#include <string>

#include "classroom/sender.h"

struct sqlite3;

namespace stats {

class LocalOutbox : public Outbox {
 public:
  // learner, server: as serverIdentity gives them for the run's server.
  LocalOutbox(std::string databasePath, std::string learner, std::string server);
  ~LocalOutbox() override;
  LocalOutbox(const LocalOutbox&) = delete;
  LocalOutbox& operator=(const LocalOutbox&) = delete;

  // A database not there yet, or not yet upgraded by the store to line ids,
  // has no line waiting.
  std::vector<OutgoingLine> unsentLines(size_t limit) override;
  bool markSent(const std::vector<int64_t>& localIds) override;
  bool setAside(int64_t localId, const std::string& reason) override;
  uint64_t unsentCount() override;
  std::vector<OtherLines> othersWaiting() override;

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  bool open();
  std::string path_, learner_, server_;
  std::unique_ptr<sqlite3, Closer> db_;
};

}  // namespace stats
