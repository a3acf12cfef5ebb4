#pragma once
// A private PostgreSQL cluster for one test program: made with initdb in a
// temporary folder, its socket in the same folder, run as the
// unprivileged "postgres" user when the tests run as root, since the server
// refuses to run as root. It also listens on a free TCP port of the
// loopback, where every sign-in takes a password (SCRAM), as over a
// school's network; the socket trusts its users. It is stopped and removed at the program's end,
// and by a watchdog should the program die first.

#include <string>

#include "classroom/pgclient.h"

namespace pgtest {

// How the harness reports a failure: a failed test in the tests, a line on
// standard error in the benchmark (each defines it).
void reportFailure(const std::string& what);

class PgCluster {
 public:
  // The cluster of this test program, started on the first call. Fails the
  // calling test (and returns nullptr) when it can not be started.
  static PgCluster* get();
  // Whether the cluster writes as a real server does (fsync); the tests
  // leave it off for speed, the benchmark turns it on before get().
  static inline bool durable = false;

  PgCluster() = default;  // use get()
  ~PgCluster();
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;

  // "host=<socket folder> port=<port> dbname=DB user=USER".
  std::string conninfo(const std::string& db, const std::string& user = "admin") const;
  // The same over TCP: "host=127.0.0.1 port=<port, or the cluster's> ...".
  std::string tcpConninfo(const std::string& db, const std::string& user, int port = 0) const;
  int port() const { return port_; }
  // A new database set up with --server-setup's schema, and the learners
  // alice, bob, carol (morvane_learner) and teacher (morvane_teacher).
  std::string freshDatabase();
  // Makes a login role that is a member of `group` (once per cluster).
  void addRole(const std::string& name, const std::string& group);
  // The same with a password, for sign-ins over TCP.
  void addPasswordRole(const std::string& name, const std::string& group,
                       const std::string& password);
  // Runs SQL as the cluster's owner in `db`; fails the test when it fails.
  stats::PgResult admin(const std::string& db, const std::string& sql);

  bool stopServer();
  bool startServer();
  const std::string& folder() const { return folder_; }

 private:
  bool start();
  std::string asOwner(const std::string& command) const;
  std::string folder_, bin_;
  int databases_ = 0;
  int port_ = 0;
  bool running_ = false;
};

}  // namespace pgtest
