#pragma once
// The live board of a class: a row for each learner who practised today,
// with their last line, read from the class server again whenever a line
// arrives there. The server tells every session listening on morvane_lines
// of each insert (the notice carries nothing of whom), and the board reads
// under its own role's row-level security: a teacher's role sees the class,
// a learner's only their own row. The watching runs on a thread of its
// own, so that no key waits for the network: it answers the notices, asks
// `SELECT 1` when the link has been quiet (a lost connection shows only
// when something is sent), and connects again, waiting longer after each
// failure.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "classroom/pgclient.h"

namespace stats {

// A row turns idle after this long without a line.
inline constexpr int64_t kBoardIdleSeconds = 300;

struct BoardRow {
  std::string learner, className;
  std::string mode;  // of the last line, as the statistics name it
  uint32_t keysPerMinute = 0;
  uint32_t wpm = 0;
  uint32_t accuracy = 0;    // per cent
  double todaySeconds = 0;  // practice in the lines typed since the day began
  uint32_t linesToday = 0;
  int64_t arrivedUtc = 0;  // when the last line reached the server, by the server's clock
  double ageSeconds = 0;   // how long before the reading that was, by the server's clock
};

// The board's statement and its parameters: the class ("" for every class)
// and the start of the day, in seconds since the epoch.
const std::string& boardQuery();
PgParams boardParams(const std::string& className, int64_t dayStartUtc);
std::vector<BoardRow> boardRows(const PgResult& result);

// The start of the local day that holds `utc`.
int64_t localDayStart(int64_t utc);

struct BoardTiming {
  // A quiet link is asked `SELECT 1` this long after the last exchange.
  std::chrono::milliseconds keepAlive{5000};
  // A connection not made, or an answer not come, by then is a lost server.
  std::chrono::milliseconds answer{10000};
  // The wait before connecting again, doubled after each failure up to the last.
  std::chrono::milliseconds firstRetry{1000};
  std::chrono::milliseconds lastRetry{30000};
};

struct BoardState {
  using Clock = std::chrono::steady_clock;
  std::vector<BoardRow> rows;  // by class, then learner; kept while the server is lost
  Clock::time_point readAt;    // when the rows were read
  bool connected = false;
  std::string problem;        // libpq's or the server's words, while not connected
  Clock::time_point retryAt;  // when the next connection is tried, while not connected
  uint64_t reads = 0;         // readings of the rows
  uint64_t notifications = 0;
  uint64_t keepAlives = 0;  // `SELECT 1` answered
  uint64_t reconnects = 0;  // connections made again after a loss
};

class ClassBoard {
 public:
  using Clock = std::chrono::steady_clock;

  ClassBoard(std::string conninfo, std::string className, BoardTiming timing = {});
  ~ClassBoard();  // stops the watching at once, whatever it waits on
  ClassBoard(const ClassBoard&) = delete;
  ClassBoard& operator=(const ClassBoard&) = delete;

  // Connects, listens and reads the rows, waiting for it (up to the
  // answer's time): false with the reason when the server can not be
  // reached or read.
  bool open(std::string& error);
  // Watches from then on, on a thread of its own.
  void start();
  // Readable whenever the state changed since the last drainChanged.
  int changedFd() const { return changed_[0]; }
  void drainChanged();
  BoardState state() const;
  // Called on the watching thread after each reading of the rows.
  void setOnRead(std::function<void(const BoardState&)> onRead) { onRead_ = std::move(onRead); }

 private:
  bool connectOnce();
  bool query(const std::string& sql, const PgParams& params, PgResult& result);
  bool listenAndRead();
  bool read();
  void lose();
  void publish();
  bool rest(Clock::time_point until);  // false when stopping
  void run();

  std::string conninfo_, className_;
  BoardTiming timing_;
  PgConnection connection_;
  mutable std::mutex mutex_;
  BoardState state_;
  std::function<void(const BoardState&)> onRead_;
  int changed_[2] = {-1, -1};
  int stop_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  Clock::time_point lastExchange_;
  std::thread thread_;
};

}  // namespace stats
