#pragma once
// The lines and speed tests of the local statistics database that the class
// server does not have yet. A connection of its own beside the store's (the
// database is in WAL mode, so the two never wait for each other while one
// tutor runs), so the store's writing stays as it is.
//
// Each row belongs to the learner and server it was stored for: an outbox
// hands out only those of its own learner and server (and the rows stored
// before they kept their owner, which no one else can claim), so that a
// run as bob never sends alice's lines or tests.

#include <memory>
#include <string>

#include "classroom/sender.h"

struct sqlite3;

namespace stats {

// The rows of one local table kept with their owner (learner, server,
// class), UUID, sent mark and refusal, as `lines` and `tests` are: what
// every kind's outbox does alike.
class OwnedRows {
 public:
  // table: the local table; sinceVersion: the schema version from which it
  // has every one of those columns. learner, server: as serverIdentity gives
  // them for the run's server.
  OwnedRows(std::string databasePath, const char* table, int sinceVersion, std::string learner,
            std::string server);
  ~OwnedRows();
  OwnedRows(const OwnedRows&) = delete;
  OwnedRows& operator=(const OwnedRows&) = delete;

  // The connection, opened once; nullptr while the database is not there
  // or not yet upgraded by the store (nothing waits; looked at again).
  sqlite3* open();
  // The condition of a row that waits for this learner and server, with
  // the learner bound as ?1 and the server as ?2.
  static const char* kMine;
  const std::string& learner() const { return learner_; }
  const std::string& server() const { return server_; }
  const char* table() const { return table_; }

  bool markSent(const std::vector<int64_t>& localIds);
  bool setAside(int64_t localId, const std::string& reason);
  uint64_t unsentCount();
  std::vector<OtherLines> othersWaiting();

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  std::string path_;
  const char* table_;
  int sinceVersion_;
  std::string learner_, server_;
  std::unique_ptr<sqlite3, Closer> db_;
};

class LocalOutbox : public Outbox {
 public:
  LocalOutbox(std::string databasePath, std::string learner, std::string server);

  // A database not there yet, or not yet upgraded by the store to line ids,
  // has no line waiting.
  std::vector<OutgoingLine> unsentLines(size_t limit) override;
  bool markSent(const std::vector<int64_t>& localIds) override { return rows_.markSent(localIds); }
  bool setAside(int64_t localId, const std::string& reason) override {
    return rows_.setAside(localId, reason);
  }
  uint64_t unsentCount() override { return rows_.unsentCount(); }
  std::vector<OtherLines> othersWaiting() override { return rows_.othersWaiting(); }

 private:
  OwnedRows rows_;
};

class LocalTestOutbox : public TestOutbox {
 public:
  LocalTestOutbox(std::string databasePath, std::string learner, std::string server);

  std::vector<OutgoingTest> unsentTests(size_t limit) override;
  bool markSent(const std::vector<int64_t>& localIds) override { return rows_.markSent(localIds); }
  bool setAside(int64_t localId, const std::string& reason) override {
    return rows_.setAside(localId, reason);
  }
  uint64_t unsentCount() override { return rows_.unsentCount(); }
  std::vector<OtherLines> othersWaiting() override { return rows_.othersWaiting(); }

 private:
  OwnedRows rows_;
};

}  // namespace stats
