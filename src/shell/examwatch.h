#pragma once
// The exams of the learner's class that are open and not yet taken, asked
// of the class server once, on a thread of its own, so that a slow or
// absent server never holds the start: the menu shows X, and the start
// screen its line, once the answer has come.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/platform.h"

// An exam the learner may take now, as the server gave it.
struct ExamOffer {
  int64_t id = 0;
  std::u32string title;            // controls shown as '?'
  uint32_t minutes = 0;            // 1..60
  std::vector<std::string> lines;  // the text, UTF-8, first line first
};

// Asks for the open exams, blocking; gives up early once `stop` is set.
// Throws (or gives none) when the server can not tell.
using ExamQuery = std::function<std::vector<ExamOffer>(const std::atomic<bool>& stop)>;

// The class server's open exams for `className`, not taken by the learner
// the connection string signs in as.
ExamQuery serverExamQuery(std::string conninfo, std::string className);

class ExamWatch {
 public:
  explicit ExamWatch(ExamQuery query);
  ~ExamWatch();
  ExamWatch(const ExamWatch&) = delete;
  ExamWatch& operator=(const ExamWatch&) = delete;

  bool answered() const noexcept { return answered_.load(std::memory_order_acquire); }
  // The first open exam not taken in this run; none before the answer.
  const ExamOffer* offer() const noexcept;
  // The exam was taken (or at least begun) in this run.
  void taken(int64_t id) { taken_.push_back(id); }

 private:
  std::vector<ExamOffer> exams_;  // written by the thread before answered_
  std::vector<int64_t> taken_;
  std::atomic<bool> answered_{false}, stop_{false};
  std::thread thread_;  // last: it starts once the rest is there
};

// How often a wait looks whether the answer came, while it has not.
inline constexpr int64_t kExamLookMs = 100;

// Reads a key as readKey does; while the watch has not answered, looks
// every kExamLookMs whether it has, and then calls `came` once (which may
// draw) before it waits on.
int16_t readKeyAsExamsCome(const ExamWatch* watch, const std::function<void()>& came);

// "Exam open: TITLE, M min. Press X at the menu.", the title cut with '~'
// so that the line ends by column 79 when it starts at column x.
std::u32string examOpenLine(const ExamOffer& exam, int x);
