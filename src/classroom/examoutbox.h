#pragma once
// The results of exams kept in the local statistics database that the class
// server does not have yet, and their kind for the sender. A result goes by
// its UUID, ignored by the server once it has it, so a result sent again
// after a lost answer arrives once; the server takes one result a learner
// and exam, refusing another as "taken", and one that comes after the
// exam's grace as "late".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classroom/outbox.h"
#include "classroom/sender.h"
#include "stats/speedtests.h"

namespace stats {

struct OutgoingExamResult {
  int64_t localId = 0;
  std::string uuid;
  int64_t exam = 0;
  TestRecord result;  // with its class
};

// The results of one learner for one server, on a connection of its own
// beside the store's. A database not there yet, or not yet upgraded to
// keep exam results, has none waiting.
class LocalExamOutbox : public WaitingRows {
 public:
  LocalExamOutbox(std::string databasePath, std::string learner, std::string server);

  std::vector<OutgoingExamResult> unsent(size_t limit);
  bool markSent(const std::vector<int64_t>& localIds) override { return rows_.markSent(localIds); }
  bool setAside(int64_t localId, const std::string& reason) override {
    return rows_.setAside(localId, reason);
  }
  uint64_t unsentCount() override { return rows_.unsentCount(); }
  std::vector<OtherLines> othersWaiting() override { return rows_.othersWaiting(); }

 private:
  OwnedRows rows_;
};

// The exam results as a kind (morvane.exam_results), from where they wait.
std::unique_ptr<SendKind> examResultsKind(LocalExamOutbox& results);

// The reason kept for a result the server refused: "taken" for a second
// result of the learner's, else the server's own words ("late" for its
// rules, the limit a result broke).
std::string refusalOf(const PgResult& result);

}  // namespace stats
