#pragma once
// The lines of the local statistics database that the class server does
// not have yet. A connection of its own beside the store's (the database is
// in WAL mode, so the two never wait for each other while one tutor runs),
// so the store's writing of a line stays as it is.

#include <memory>
#include <string>

#include "classroom/sender.h"

struct sqlite3;

namespace stats {

class LocalOutbox : public Outbox {
 public:
  explicit LocalOutbox(std::string databasePath);
  ~LocalOutbox() override;
  LocalOutbox(const LocalOutbox&) = delete;
  LocalOutbox& operator=(const LocalOutbox&) = delete;

  // A database not there yet, or not yet upgraded by the store to line ids,
  // has no line waiting.
  std::vector<OutgoingLine> unsentLines(size_t limit) override;
  bool markSent(const std::vector<int64_t>& localIds) override;
  uint64_t unsentCount() override;

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  bool open();
  std::string path_;
  std::unique_ptr<sqlite3, Closer> db_;
};

}  // namespace stats
