#include "pgcluster.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "classroom/serverschema.h"

namespace pgtest {

namespace {

// A TCP port on the loopback that no one holds just now.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

std::string serverBinaries() {
  // Debian keeps the server's programs by major version; the newest wins.
  std::string best;
  // With an error code, a missing directory gives an empty loop instead of an exception; the empty
  // result then makes start() fail.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    const std::string bin = entry.path().string() + "/bin";
    if (std::filesystem::exists(bin + "/initdb") && bin > best) best = bin;
  }
  return best;
}

std::set<std::string>& madeRoles() {
  static std::set<std::string> roles;
  return roles;
}

}  // namespace

PgCluster* PgCluster::get() {
  static std::unique_ptr<PgCluster> cluster;
  // Kept apart from cluster so that a failed start is not tried again: each later call reports the
  // failure and returns null.
  static bool tried = false;
  if (!tried) {
    tried = true;
    auto c = std::make_unique<PgCluster>();
    if (c->start()) cluster = std::move(c);
  }
  if (!cluster) reportFailure("the private PostgreSQL cluster could not be started");
  return cluster.get();
}

// PostgreSQL refuses to run as root, so root hands the command to the postgres user. The prefix
// covers one simple command; redirections after it are still opened by the calling shell.
std::string PgCluster::asOwner(const std::string& command) const {
  if (::geteuid() != 0) return command;
  return "setpriv --reuid postgres --regid postgres --init-groups " + command;
}

bool PgCluster::start() {
  bin_ = serverBinaries();
  if (bin_.empty()) return false;
  char pattern[] = "/tmp/morvane-pg-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return false;
  folder_ = pattern;
  if (::geteuid() == 0) {
    const passwd* pw = ::getpwnam("postgres");
    if (pw == nullptr || ::chown(folder_.c_str(), pw->pw_uid, pw->pw_gid) != 0) return false;
  }
  const std::string data = folder_ + "/data";
  if (std::system(asOwner(bin_ + "/initdb -D " + data +
                          " --auth-local=trust --auth-host=scram-sha-256 -U admin --no-sync -E UTF8"
                          " --locale=C >" +
                          folder_ + "/initdb.log 2>&1")
                      .c_str()) != 0)
    return false;
  // Should this program die without its destructor, the cluster goes too.
  const std::string watchdog = "(while kill -0 " + std::to_string(::getpid()) +
                               " 2>/dev/null; do sleep 1; done; " +
                               asOwner(bin_ + "/pg_ctl -D " + data + " -m immediate stop") +
                               "; rm -rf " + folder_ + ") >/dev/null 2>&1 </dev/null &";
  if (std::system(watchdog.c_str()) != 0) return false;
  // Another program may take the port between the look and the start.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = freePort();
    if (port_ != 0 && startServer()) return true;
  }
  return false;
}

bool PgCluster::startServer() {
  const std::string data = folder_ + "/data";
  const std::string options = "-k " + folder_ + " -p " + std::to_string(port_) +
                              " -c listen_addresses=127.0.0.1 -c max_connections=200" +
                              (durable ? "" : " -c fsync=off");
  running_ = std::system(asOwner(bin_ + "/pg_ctl -D " + data + " -o \"" + options + "\" -l " +
                                 folder_ + "/server.log -w -t 30 start >/dev/null 2>&1")
                             .c_str()) == 0;
  return running_;
}

// Fast mode ends open sessions instead of waiting for them. After a failed stop running_ stays
// true, and the destructor tries once more.
bool PgCluster::stopServer() {
  const bool ok =
      std::system(asOwner(bin_ + "/pg_ctl -D " + folder_ + "/data -m fast -w stop >/dev/null 2>&1")
                      .c_str()) == 0;
  running_ = !ok;
  return ok;
}

PgCluster::~PgCluster() {
  if (running_) stopServer();
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

std::string PgCluster::conninfo(const std::string& db, const std::string& user) const {
  return "host=" + folder_ + " port=" + std::to_string(port_) + " dbname=" + db + " user=" + user;
}

std::string PgCluster::tcpConninfo(const std::string& db, const std::string& user, int port) const {
  return "host=127.0.0.1 port=" + std::to_string(port == 0 ? port_ : port) + " dbname=" + db +
         " user=" + user;
}

void PgCluster::addPasswordRole(const std::string& name, const std::string& group,
                                const std::string& password) {
  if (!madeRoles().insert(name).second) return;
  admin("postgres", "SET password_encryption = 'scram-sha-256'; CREATE ROLE " + name +
                        " LOGIN PASSWORD '" + password + "'; GRANT " + group + " TO " + name);
}

stats::PgResult PgCluster::admin(const std::string& db, const std::string& sql) {
  stats::PgConnection c;
  if (!c.connect(conninfo(db))) {
    reportFailure("connect: " + c.error());
    return stats::PgResult();
  }
  stats::PgResult r = c.script(sql);
  if (!r.ok()) reportFailure(sql + ": " + c.error());
  return r;
}

void PgCluster::addRole(const std::string& name, const std::string& group) {
  // CREATE ROLE fails for a name that exists, so a repeat is skipped; the role keeps its first
  // group.
  if (!madeRoles().insert(name).second) return;
  admin("postgres", "CREATE ROLE " + name + " LOGIN; GRANT " + group + " TO " + name);
}

std::string PgCluster::freshDatabase() {
  const std::string db = "class" + std::to_string(++databases_);
  admin("postgres", "CREATE DATABASE " + db);
  stats::PgConnection c;
  if (!c.connect(conninfo(db))) {
    reportFailure("connect: " + c.error());
    return db;
  }
  // Must come before addRole(), whose GRANT needs the group roles to exist.
  const stats::ServerSetup s = stats::setUpServer(c);
  if (!s.ok) reportFailure("set-up: " + s.error);
  for (const char* learner : {"alice", "bob", "carol"}) addRole(learner, "morvane_learner");
  addRole("teacher", "morvane_teacher");
  return db;
}

}  // namespace pgtest
