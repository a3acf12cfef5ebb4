#pragma once
// The results of exams kept in the local statistics database that the class
// server does not have yet, and the statement that hands a batch of them
// in. A result goes by its UUID, ignored by the server once it has it, so a
// result sent again after a lost answer arrives once; the server takes one
// result a learner and exam, refusing another as "taken", and one that
// comes after the exam's grace as "late".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classroom/pgclient.h"
#include "stats/speedtests.h"

struct sqlite3;

namespace stats {

struct OutgoingExamResult {
  int64_t localId = 0;
  std::string uuid;
  int64_t exam = 0;
  TestRecord result;
};

// The results of one learner for one server, on a connection of its own
// beside the store's.
class ExamResultOutbox {
 public:
  ExamResultOutbox(std::string databasePath, std::string learner, std::string server);
  ~ExamResultOutbox();
  ExamResultOutbox(const ExamResultOutbox&) = delete;
  ExamResultOutbox& operator=(const ExamResultOutbox&) = delete;

  // A database not there yet, or not yet upgraded to keep exam results, has
  // none waiting.
  std::vector<OutgoingExamResult> unsent(size_t limit);
  bool markSent(const std::vector<int64_t>& localIds);
  bool setAside(int64_t localId, const std::string& reason);
  uint64_t unsentCount();

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  bool open();
  std::string path_, learner_, server_;
  std::unique_ptr<sqlite3, Closer> db_;
};

// The insert of a batch of results, one array a column, and its parameters.
const std::string& examResultsInsert();
PgParams examResultsParams(const std::vector<OutgoingExamResult>& results);
// Whether the server refused the result itself (sending it again would be
// refused again), and the reason kept for it: "taken" for a second result
// of the learner's, the server's own words ("late") for its rules.
bool refusesTheResult(const PgResult& result);
std::string refusalOf(const PgResult& result);

}  // namespace stats
