#pragma once
// A thin owner of a libpq connection and its results, for the class server.
// Every value goes to the server as a parameter, never pasted into SQL.
// Connection strings are shown to people only through shownConninfo, which
// leaves the password out.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace stats {

// The connection string as it may be shown: every setting libpq read from
// it except the password, as "key=value" words. Empty when libpq can not
// read it (then nothing of it is shown at all: it may hold a password).
std::string shownConninfo(const std::string& conninfo);
// Whether libpq can read the connection string (key=value words or a URI).
bool validConninfo(const std::string& conninfo);
// Why libpq, loaded when first needed, can not be used; empty when it can.
std::string pgClientMissing();

// Whom and where a connection string would sign in, read as libpq reads it
// (its own words, then the environment's PG* and libpq's defaults) without
// connecting: the learner a line belongs to and the server it is for.
struct ServerIdentity {
  bool ok = false;                // false when libpq is missing or can not read the string
  std::string learner;            // the user the connection signs in as
  std::string server;             // "host=H port=P dbname=D": never a password or another setting
  int connectTimeoutSeconds = 0;  // connect_timeout or PGCONNECT_TIMEOUT; 0 when not given
};
ServerIdentity serverIdentity(const std::string& conninfo);

class PgResult {
 public:
  PgResult() = default;
  explicit PgResult(pg_result* r) : r_(r) {}
  pg_result* get() const { return r_.get(); }
  explicit operator bool() const { return r_ != nullptr; }
  // A command or a query that the server carried out.
  bool ok() const;
  int rows() const;
  bool isNull(int row, int column) const;
  std::string text(int row, int column) const;
  long long integer(int row, int column) const;
  double real(int row, int column) const;
  // The server's message (first line), or empty.
  std::string error() const;
  // The five-character SQLSTATE of a failure, or empty.
  std::string sqlState() const;
  // The server's primary words alone ("late", not "ERROR:  late"), and the
  // constraint a failure broke; empty when it gave none.
  std::string primaryMessage() const;
  std::string constraint() const;

 private:
  struct Clear {
    void operator()(pg_result* r) const;
  };
  std::unique_ptr<pg_result, Clear> r_;
};

// Parameters of one statement, all in text form; std::nullopt is NULL.
using PgParams = std::vector<std::optional<std::string>>;

class PgConnection {
 public:
  using Clock = std::chrono::steady_clock;

  PgConnection() = default;
  // A blocking connection, for the commands that wait on the server anyway
  // (set-up, report, export). False with error() set when it failed.
  bool connect(const std::string& conninfo);
  // Starts a connection without waiting; continue with pollConnect.
  bool startConnect(const std::string& conninfo);
  enum class Progress { waiting, done, failed };
  // Moves a started connection on until it is made, it fails, or the
  // deadline comes (then waiting: call again later).
  Progress pollConnect(Clock::time_point deadline);

  // A statement waited for; the result tells success or the server's words.
  PgResult exec(const std::string& sql, const PgParams& params = {});
  // Several statements without parameters in one go (the schema's steps).
  PgResult script(const std::string& sql);
  // Sends a statement without waiting for it (the connection is then
  // nonblocking); continue with pollResult.
  bool send(const std::string& sql, const PgParams& params);
  // Moves a sent statement on: done with its result once every result of
  // it has come, waiting while the deadline came first.
  Progress pollResult(Clock::time_point deadline, PgResult& result);

  // Rows one at a time, for results too large to hold (the export): after
  // send, each call gives the next row's result (PGRES_SINGLE_TUPLE), then
  // the final one, then an empty result.
  bool singleRowMode();
  PgResult nextResult();

  // The connection's socket, to wait on beside other things; -1 with none.
  int socket() const;
  // Reads what the server has sent without waiting for more (notifications,
  // a result's rows); false when the connection is lost.
  bool consumeInput();
  // Takes the notifications read so far off the connection (of every
  // channel it listens to): their payloads, in the order they came.
  std::vector<std::string> takeNotifications();

  void close();
  bool connected() const;
  // libpq's words for the last failure, first line only.
  std::string error() const;
  pg_conn* get() const { return c_.get(); }

 private:
  struct Finish {
    void operator()(pg_conn* c) const;
  };
  bool waitSocket(bool forWriting, Clock::time_point deadline);
  std::unique_ptr<pg_conn, Finish> c_;
  std::string error_;
  PgResult pending_;  // the sent statement's result, kept until its end
  bool connectWantsWrite_ = true;
};

// A PostgreSQL array literal of text values ({"a","b"}), for one parameter.
std::string pgTextArray(const std::vector<std::string>& values);
// The same for whole numbers.
template <typename Numbers>
std::string pgNumberArray(const Numbers& values) {
  std::string out = "{";
  bool first = true;
  for (const auto v : values) {
    if (!first) out += ',';
    first = false;
    out += std::to_string(v);
  }
  return out + "}";
}
// The whole numbers of an integer array's text form ({1,2,3}).
std::vector<long long> pgParseNumberArray(const std::string& text);

}  // namespace stats
