/*
 * Loads libpq at run time and wraps its connections and results in owning types, so that a missing
 * library becomes an error text instead of a program that does not start. Each libpq call goes
 * through one shared table of function pointers, and the functions that parse a string or open a
 * connection check that table before they use it. A connection is either made and used blocking,
 * or started and moved on in steps: startConnect, pollConnect until done, send, pollResult until
 * done. Each step takes a deadline and keeps its state in the connection, so a call that ran out
 * of time is simply made again. Failures leave their first line in error_, which later successes
 * do not clear.
 */
#include "classroom/pgclient.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/sharedlibrary.h"

namespace stats {

namespace {

// libpq, loaded when a server is first reached (see SharedLibrary): the
// tutor that never reaches one never pays for it.
struct Libpq {
  // Declared first, so it is loaded before the constructor's body binds the pointers below from
  // it.
  runtime::SharedLibrary lib{"libpq.so.5"};
  // decltype takes only the type from libpq's header: a call is checked against the real
  // signature, yet the symbol itself is not referenced and needs no linking.
  decltype(&PQclear) clear = nullptr;
  decltype(&PQconnectPoll) connectPoll = nullptr;
  decltype(&PQconnectStartParams) connectStartParams = nullptr;
  decltype(&PQconndefaults) conndefaults = nullptr;
  decltype(&PQconnectdbParams) connectdbParams = nullptr;
  decltype(&PQconninfoFree) conninfoFree = nullptr;
  decltype(&PQconninfoParse) conninfoParse = nullptr;
  decltype(&PQconsumeInput) consumeInput = nullptr;
  decltype(&PQerrorMessage) errorMessage = nullptr;
  decltype(&PQexec) exec = nullptr;
  decltype(&PQexecParams) execParams = nullptr;
  decltype(&PQfinish) finish = nullptr;
  decltype(&PQflush) flush = nullptr;
  decltype(&PQfreemem) freemem = nullptr;
  decltype(&PQgetResult) getResult = nullptr;
  decltype(&PQgetisnull) getisnull = nullptr;
  decltype(&PQgetlength) getlength = nullptr;
  decltype(&PQgetvalue) getvalue = nullptr;
  decltype(&PQisBusy) isBusy = nullptr;
  decltype(&PQnotifies) notifies = nullptr;
  decltype(&PQntuples) ntuples = nullptr;
  decltype(&PQresultErrorField) resultErrorField = nullptr;
  decltype(&PQresultErrorMessage) resultErrorMessage = nullptr;
  decltype(&PQresultStatus) resultStatus = nullptr;
  decltype(&PQsendQueryParams) sendQueryParams = nullptr;
  decltype(&PQsetNoticeProcessor) setNoticeProcessor = nullptr;
  decltype(&PQsetSingleRowMode) setSingleRowMode = nullptr;
  decltype(&PQsetnonblocking) setnonblocking = nullptr;
  decltype(&PQsocket) socket = nullptr;
  decltype(&PQstatus) status = nullptr;
  // True only when each pointer above is bound. Code without a connection, result or parsed string
  // in hand must check it before it calls through the table; having one of those already proves
  // it.
  bool ready = false;

  // The chain stops at the first symbol that is not found and leaves the later pointers null, so a
  // partly bound table is as unusable as none. A new pointer needs its bind here too, or it stays
  // null while ready is true.
  Libpq() {
    ready = lib.loaded() && lib.bind(clear, "PQclear") && lib.bind(connectPoll, "PQconnectPoll") &&
            lib.bind(connectStartParams, "PQconnectStartParams") &&
            lib.bind(conndefaults, "PQconndefaults") &&
            lib.bind(connectdbParams, "PQconnectdbParams") &&
            lib.bind(conninfoFree, "PQconninfoFree") &&
            lib.bind(conninfoParse, "PQconninfoParse") &&
            lib.bind(consumeInput, "PQconsumeInput") && lib.bind(errorMessage, "PQerrorMessage") &&
            lib.bind(exec, "PQexec") && lib.bind(execParams, "PQexecParams") &&
            lib.bind(finish, "PQfinish") && lib.bind(flush, "PQflush") &&
            lib.bind(freemem, "PQfreemem") && lib.bind(getResult, "PQgetResult") &&
            lib.bind(getisnull, "PQgetisnull") && lib.bind(getlength, "PQgetlength") &&
            lib.bind(getvalue, "PQgetvalue") && lib.bind(isBusy, "PQisBusy") &&
            lib.bind(notifies, "PQnotifies") && lib.bind(ntuples, "PQntuples") &&
            lib.bind(resultErrorMessage, "PQresultErrorMessage") &&
            lib.bind(resultErrorField, "PQresultErrorField") &&
            lib.bind(resultStatus, "PQresultStatus") &&
            lib.bind(sendQueryParams, "PQsendQueryParams") &&
            lib.bind(setNoticeProcessor, "PQsetNoticeProcessor") &&
            lib.bind(setSingleRowMode, "PQsetSingleRowMode") &&
            lib.bind(setnonblocking, "PQsetnonblocking") && lib.bind(socket, "PQsocket") &&
            lib.bind(status, "PQstatus");
  }
  std::string error() const {
    return "the PostgreSQL client library can not be loaded: " + lib.error();
  }
};

// Built on the first call and kept until the program ends, a failed load included: a library
// installed meanwhile is not noticed before a restart.
const Libpq& pq() {
  static const Libpq library;
  return library;
}

// Null gives an empty string; "late\nDETAIL: x" gives "late". libpq ends its messages with a line
// break, which is cut off here as well.
std::string firstLine(const char* text) {
  if (text == nullptr) return {};
  std::string s(text);
  const auto end = s.find('\n');
  if (end != std::string::npos) s.resize(end);
  return s;
}

struct ConninfoOptions {
  void operator()(PQconninfoOption* o) const { pq().conninfoFree(o); }
};
using ParsedConninfo = std::unique_ptr<PQconninfoOption, ConninfoOptions>;

// Null means either that the library is missing or that the string can not be read;
// pgClientMissing tells the two apart.
ParsedConninfo parseConninfo(const std::string& conninfo) {
  if (!pq().ready) return nullptr;
  // Stays null when the string could be read; freeing null does nothing, so the release below
  // needs no check.
  char* error = nullptr;
  ParsedConninfo parsed(pq().conninfoParse(conninfo.c_str(), &error));
  // libpq's message quotes the string it could not read: it is not shown.
  pq().freemem(error);
  return parsed;
}

// A value as a key=value word of a connection string.
std::string quotedValue(const char* value) {
  std::string v(value);
  // An empty value is not plain: it has to be written as '' to remain a visible value before the
  // next word.
  bool plain = !v.empty();
  // libpq ends an unquoted value at any blank of isspace, \f and \v too.
  for (const char c : v)
    if (c == '\'' || c == '\\' || std::isspace(static_cast<unsigned char>(c)) != 0) plain = false;
  if (plain) return v;
  // Within quotes only the quote and the backslash need a backslash: my db becomes 'my db', and
  // it's becomes 'it\'s'.
  std::string out = "'";
  for (const char c : v) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// The server's notices ("relation already exists, skipping") would land on
// the tutor's screen through standard error: they are not shown.
void ignoreNotice(void*, const char*) {}

}  // namespace

// The words come in the order of libpq's own option list, not in that of the string. "user=ann
// password=pw" gives "user=ann".
std::string shownConninfo(const std::string& conninfo) {
  const ParsedConninfo parsed = parseConninfo(conninfo);
  if (!parsed) return {};
  std::string out;
  for (const PQconninfoOption* o = parsed.get(); o->keyword != nullptr; ++o) {
    // libpq lists every option it knows, with a null value for those the string does not set.
    if (o->val == nullptr || *o->val == '\0') continue;
    // The password, and any setting libpq itself marks secret ("*"), stays out.
    if (std::strcmp(o->keyword, "password") == 0 || (o->dispchar != nullptr && *o->dispchar == '*'))
      continue;
    if (!out.empty()) out += ' ';
    out += std::string(o->keyword) + '=' + quotedValue(o->val);
  }
  return out;
}

bool validConninfo(const std::string& conninfo) { return parseConninfo(conninfo) != nullptr; }

// Without PG* variables, "host=db user=ann" gives the learner ann and the server "host=db
// port=5432 dbname=ann". The early return leaves ok false and the other fields empty or zero.
ServerIdentity serverIdentity(const std::string& conninfo) {
  ServerIdentity id;
  const ParsedConninfo parsed = parseConninfo(conninfo);
  if (!parsed) return id;
  // libpq's defaults: the PG* variables, then its own (the user is the
  // system's account name, the database the user's name).
  const ParsedConninfo defaults(pq().conndefaults());
  // An empty value counts as not given, in the string as in the defaults, so the search goes on
  // past it.
  const auto value = [&](const char* keyword) -> std::string {
    for (const PQconninfoOption* o = parsed.get(); o->keyword != nullptr; ++o)
      if (std::strcmp(o->keyword, keyword) == 0 && o->val != nullptr && *o->val != '\0')
        return o->val;
    if (defaults)
      for (const PQconninfoOption* o = defaults.get(); o->keyword != nullptr; ++o)
        if (std::strcmp(o->keyword, keyword) == 0 && o->val != nullptr && *o->val != '\0')
          return o->val;
    return {};
  };
  id.learner = value("user");
  std::string host = value("host");
  if (host.empty()) host = value("hostaddr");
  std::string port = value("port");
  // Filled in so that a string naming port 5432 and one leaving it out give the same server.
  if (port.empty()) port = "5432";
  std::string db = value("dbname");
  if (db.empty()) db = id.learner;
  // Stored rows are matched to their server by comparing this text. Another order, spelling or
  // quoting would make rows stored under the earlier form count as another server's.
  id.server = "host=" + quotedValue(host.c_str()) + " port=" + quotedValue(port.c_str()) +
              " dbname=" + quotedValue(db.c_str());
  const std::string timeout = value("connect_timeout");
  // atoi gives 0 for an empty text or one that is no number, the same as not given; a negative
  // number is brought to 0 below.
  id.connectTimeoutSeconds = std::atoi(timeout.c_str());
  if (id.connectTimeoutSeconds < 0) id.connectTimeoutSeconds = 0;
  // A string that libpq reads well still fails here when neither it nor the defaults name a user.
  id.ok = !id.learner.empty();
  return id;
}

std::string pgClientMissing() { return pq().ready ? std::string() : pq().error(); }

void PgResult::Clear::operator()(pg_result* r) const { pq().clear(r); }

// A single streamed row counts as success too, or each row of a result read one at a time would
// look like a failure.
bool PgResult::ok() const {
  if (!r_) return false;
  const ExecStatusType s = pq().resultStatus(r_.get());
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_SINGLE_TUPLE;
}

int PgResult::rows() const { return r_ ? pq().ntuples(r_.get()) : 0; }

// No result reads as NULL. The value readers below ask here first, so they never pass a null
// result to libpq.
bool PgResult::isNull(int row, int column) const {
  return !r_ || pq().getisnull(r_.get(), row, column) != 0;
}

// Taken by its length, not up to a terminator. NULL and an empty text both give an empty string;
// only isNull tells them apart.
std::string PgResult::text(int row, int column) const {
  if (isNull(row, column)) return {};
  return std::string(pq().getvalue(r_.get(), row, column),
                     static_cast<size_t>(pq().getlength(r_.get(), row, column)));
}

// Values come in text form: "42" gives 42, while NULL and text that does not start with a number
// give 0. A boolean comes as "t" or "f" and so reads as 0.
long long PgResult::integer(int row, int column) const {
  if (isNull(row, column)) return 0;
  return std::strtoll(pq().getvalue(r_.get(), row, column), nullptr, 10);
}

double PgResult::real(int row, int column) const {
  if (isNull(row, column)) return 0;
  return std::strtod(pq().getvalue(r_.get(), row, column), nullptr);
}

// Empty also for a failure that libpq reports itself, such as a lost connection, since no server
// sent a code with it.
std::string PgResult::sqlState() const {
  if (!r_) return {};
  const char* state = pq().resultErrorField(r_.get(), PG_DIAG_SQLSTATE);
  return state != nullptr ? state : "";
}

std::string PgResult::primaryMessage() const {
  if (!r_) return {};
  const char* text = pq().resultErrorField(r_.get(), PG_DIAG_MESSAGE_PRIMARY);
  return text != nullptr ? firstLine(text) : "";
}

std::string PgResult::constraint() const {
  if (!r_) return {};
  const char* name = pq().resultErrorField(r_.get(), PG_DIAG_CONSTRAINT_NAME);
  return name != nullptr ? name : "";
}

std::string PgResult::error() const {
  if (!r_) return {};
  return firstLine(pq().resultErrorMessage(r_.get()));
}

// libpq wants this for a connection that failed as well, as the failed object still holds memory
// and its message.
void PgConnection::Finish::operator()(pg_conn* c) const { pq().finish(c); }

namespace {

// Every connection names the program in pg_stat_activity, unless the
// string or PGAPPNAME names something else (libpq's fallback does exactly
// that). The string's own settings come after ours and win.
struct StartParams {
  // Two parallel lists that end in a null keyword. They only borrow the texts, so the connection
  // string and the timeout must outlive this object.
  std::vector<const char*> keywords, values;
  StartParams(const std::string& conninfo, const char* timeout) {
    keywords.push_back("fallback_application_name");
    values.push_back("morvane");
    if (timeout != nullptr) {
      keywords.push_back("connect_timeout");
      values.push_back(timeout);
    }
    // The whole connection string travels as dbname; the final argument 1 of the connect calls
    // tells libpq to take it apart into its settings.
    keywords.push_back("dbname");
    values.push_back(conninfo.c_str());
    keywords.push_back(nullptr);
    values.push_back(nullptr);
  }
};

}  // namespace

bool PgConnection::connect(const std::string& conninfo) {
  close();
  if (!pq().ready) {
    error_ = pq().error();
    return false;
  }
  // A server that does not answer is given up after 10 s, unless the
  // connection string or PGCONNECT_TIMEOUT says otherwise.
  const char* timeout = std::getenv("PGCONNECT_TIMEOUT");
  // The variable is passed on by hand because a timeout given as a parameter hides it from libpq.
  // With connect_timeout=3 in the string and PGCONNECT_TIMEOUT=20, 3 holds; without the first, 20;
  // without both, 10.
  const StartParams p(conninfo, timeout != nullptr && *timeout != '\0' ? timeout : "10");
  c_.reset(pq().connectdbParams(p.keywords.data(), p.values.data(), 1));
  if (c_ && pq().status(c_.get()) == CONNECTION_OK) {
    pq().setNoticeProcessor(c_.get(), ignoreNotice, nullptr);
    return true;
  }
  // The message belongs to the connection, so it is copied before the reset frees it. libpq
  // returns no object at all only when it has no memory for one.
  error_ = c_ ? firstLine(pq().errorMessage(c_.get())) : "out of memory";
  c_.reset();
  return false;
}

bool PgConnection::startConnect(const std::string& conninfo) {
  close();
  if (!pq().ready) {
    error_ = pq().error();
    return false;
  }
  // A started connection keeps no time of its own: its caller gives it up.
  const StartParams p(conninfo, nullptr);
  c_.reset(pq().connectStartParams(p.keywords.data(), p.values.data(), 1));
  // libpq asks to start as if its last answer had been "writing".
  connectWantsWrite_ = true;
  // The connection is still being made, so the test is for "not bad" rather than for "OK".
  if (c_ && pq().status(c_.get()) != CONNECTION_BAD) {
    pq().setNoticeProcessor(c_.get(), ignoreNotice, nullptr);
    return true;
  }
  error_ = c_ ? firstLine(pq().errorMessage(c_.get())) : "out of memory";
  c_.reset();
  return false;
}

// True tells the caller to go on: the socket is ready, has an error to be read, or does not exist.
// False means that the time ran out or a signal broke the wait, and the caller then reports
// waiting.
bool PgConnection::waitSocket(bool forWriting, Clock::time_point deadline) {
  const int fd = pq().socket(c_.get());
  if (fd < 0) return true;  // libpq will say what is wrong
  // A deadline already past becomes a wait of zero, which still looks at the socket once. 1.2 s
  // left becomes 1 s and 200000000 ns.
  const auto left =
      std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
  // To the microsecond: a line's end has a few milliseconds in all.
  const timespec wait{static_cast<time_t>(left <= 0 ? 0 : left / 1000000000),
                      static_cast<long>(left <= 0 ? 0 : left % 1000000000)};
  pollfd p{fd, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
  return ::ppoll(&p, 1, &wait, nullptr) > 0;
}

PgConnection::Progress PgConnection::pollConnect(Clock::time_point deadline) {
  if (!c_) return Progress::failed;
  for (;;) {
    // The wait comes before each poll, in the direction libpq last asked for. That direction is a
    // member, so a call after a timeout waits for the right thing again.
    if (!waitSocket(connectWantsWrite_, deadline)) return Progress::waiting;
    const PostgresPollingStatusType last = pq().connectPoll(c_.get());
    connectWantsWrite_ = last == PGRES_POLLING_WRITING;
    if (last == PGRES_POLLING_OK) {
      // Set once the connection stands, so that a later send does not block on a full socket;
      // pollResult writes out what is left.
      if (pq().setnonblocking(c_.get(), 1) != 0) break;
      return Progress::done;
    }
    if (last == PGRES_POLLING_FAILED) break;
  }
  error_ = firstLine(pq().errorMessage(c_.get()));
  c_.reset();
  return Progress::failed;
}

namespace {

// Points into the caller's parameters, which must outlive it. std::nullopt becomes a null pointer,
// libpq's form of NULL, while an empty string stays an empty string.
struct Values {
  std::vector<const char*> pointers;
  explicit Values(const PgParams& params) {
    pointers.reserve(params.size());
    for (const auto& p : params) pointers.push_back(p ? p->c_str() : nullptr);
  }
};

}  // namespace

PgResult PgConnection::exec(const std::string& sql, const PgParams& params) {
  if (!c_) return PgResult();
  const Values v(params);
  // The null arguments leave the parameter types to the server and send the values as text; the
  // final 0 asks for text results, which the readers of PgResult expect.
  PgResult r(pq().execParams(c_.get(), sql.c_str(), static_cast<int>(params.size()), nullptr,
                             v.pointers.data(), nullptr, nullptr, 0));
  // Without a result only the connection knows what went wrong.
  if (!r.ok()) error_ = r ? r.error() : firstLine(pq().errorMessage(c_.get()));
  return r;
}

// Without a BEGIN or COMMIT of their own the statements run as one transaction: the first failure
// stops the rest and undoes those before it. The result is that of the last statement run.
PgResult PgConnection::script(const std::string& sql) {
  if (!c_) return PgResult();
  PgResult r(pq().exec(c_.get(), sql.c_str()));
  if (!r.ok()) error_ = r ? r.error() : firstLine(pq().errorMessage(c_.get()));
  return r;
}

bool PgConnection::send(const std::string& sql, const PgParams& params) {
  if (!c_) return false;
  // Drops what an abandoned earlier statement left, so that pollResult can not hand it out as this
  // one's.
  pending_ = PgResult();
  // May end with this call: libpq copies the values into its own buffer before it returns.
  const Values v(params);
  if (pq().sendQueryParams(c_.get(), sql.c_str(), static_cast<int>(params.size()), nullptr,
                           v.pointers.data(), nullptr, nullptr, 0) == 1)
    return true;
  error_ = firstLine(pq().errorMessage(c_.get()));
  return false;
}

// Writes out the rest of the statement, reads until a result is whole, and collects results until
// libpq gives none. A timeout leaves pending_ as it is, so the next call goes on from there. Done
// means that the server has answered, perhaps with an error: the caller still checks result.ok().
PgConnection::Progress PgConnection::pollResult(Clock::time_point deadline, PgResult& result) {
  if (!c_) return Progress::failed;
  for (;;) {
    const int flushed = pq().flush(c_.get());
    if (flushed < 0) break;
    if (flushed == 1) {
      // The server may be waiting for us to read before it reads more.
      if (!waitSocket(true, deadline)) return Progress::waiting;
      if (pq().consumeInput(c_.get()) == 0) break;
      continue;
    }
    // Fetching a result while libpq is busy would block past the deadline.
    if (pq().isBusy(c_.get()) != 0) {
      if (!waitSocket(false, deadline)) return Progress::waiting;
      if (pq().consumeInput(c_.get()) == 0) break;
      continue;
    }
    PgResult r(pq().getResult(c_.get()));
    // No further result marks the statement's end. It has to be reached before libpq accepts the
    // next statement.
    if (!r) {
      result = std::move(pending_);
      pending_ = PgResult();
      if (!result) {
        error_ = firstLine(pq().errorMessage(c_.get()));
        return Progress::failed;
      }
      if (!result.ok()) error_ = result.error();
      return Progress::done;
    }
    // Of several results the failing one tells what happened.
    if (!pending_ || !r.ok()) pending_ = std::move(r);
  }
  // Unlike a failed pollConnect, this keeps the connection; connected() tells whether it is still
  // of use.
  error_ = firstLine(pq().errorMessage(c_.get()));
  return Progress::failed;
}

// libpq accepts this only right after a send, before the first result is fetched.
bool PgConnection::singleRowMode() { return c_ && pq().setSingleRowMode(c_.get()) == 1; }

// Waits as long as the server takes, with no deadline, and passes pending_ by: one statement is
// read either with this or with pollResult. An empty result means the end, or no connection.
PgResult PgConnection::nextResult() {
  if (!c_) return PgResult();
  PgResult r(pq().getResult(c_.get()));
  if (r && !r.ok()) error_ = r.error();
  return r;
}

int PgConnection::socket() const { return c_ ? pq().socket(c_.get()) : -1; }

bool PgConnection::consumeInput() {
  if (!c_) return false;
  if (pq().consumeInput(c_.get()) == 1 && pq().status(c_.get()) == CONNECTION_OK) return true;
  error_ = firstLine(pq().errorMessage(c_.get()));
  return false;
}

// Finds only what has been read already, so consumeInput comes first. Each notification is libpq's
// memory and is freed once its payload is copied.
std::vector<std::string> PgConnection::takeNotifications() {
  std::vector<std::string> payloads;
  if (!c_) return payloads;
  while (PGnotify* n = pq().notifies(c_.get())) {
    payloads.emplace_back(n->extra != nullptr ? n->extra : "");
    pq().freemem(n);
  }
  return payloads;
}

// error_ stays, so the reason for a failure can still be read after closing.
void PgConnection::close() {
  c_.reset();
  pending_ = PgResult();
}

// Tells libpq's last known state without asking the server: a connection that broke while idle
// shows only after the next read or write.
bool PgConnection::connected() const { return c_ && pq().status(c_.get()) == CONNECTION_OK; }

std::string PgConnection::error() const { return error_; }

// Each value is quoted, so that commas, braces, blanks and the word NULL stay plain text. The
// values a"b and an empty one give {"a\"b",""}; no values give {}.
std::string pgTextArray(const std::vector<std::string>& values) {
  std::string out = "{";
  bool first = true;
  for (const std::string& v : values) {
    if (!first) out += ',';
    first = false;
    out += '"';
    for (const char c : v) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "}";
}

// "{1,-2,NULL}" gives 1 and -2: braces, commas and NULL are passed over and leave nothing in the
// result.
std::vector<long long> pgParseNumberArray(const std::string& text) {
  std::vector<long long> out;
  const char* p = text.c_str();
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (*p != '\0') {
    // A sign counts only before a digit: anything else is passed over, so
    // that every turn of the loop moves on.
    if (digit(*p) || (*p == '-' && digit(p[1]))) {
      char* end = nullptr;
      // Sets end behind the last digit, and the test above ensures at least one, so p moves on. A
      // number too large for long long becomes the nearest limit.
      out.push_back(std::strtoll(p, &end, 10));
      p = end;
    } else {
      ++p;
    }
  }
  return out;
}

}  // namespace stats
