#pragma once
// A network as a school has one, for tests: a TCP proxy on the loopback
// that holds every byte for a set time in each direction before passing it
// on (what `tc netem` would do, without its privileges), and a listener that
// takes connections and never answers.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pgtest {

// A listening socket on 127.0.0.1 and a free port; -1 when none.
int listenOnLoopback(int& port);

class DelayProxy {
 public:
  DelayProxy(int upstreamPort, std::chrono::milliseconds oneWay);
  ~DelayProxy();
  DelayProxy(const DelayProxy&) = delete;
  DelayProxy& operator=(const DelayProxy&) = delete;
  int port() const { return port_; }

 private:
  struct Pipe;
  void acceptLoop();
  int upstream_, port_ = 0, listen_ = -1;
  std::chrono::milliseconds delay_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<int> sockets_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

// Takes connections into its backlog and never reads or answers.
class BlackHole {
 public:
  BlackHole() { fd_ = listenOnLoopback(port_); }
  ~BlackHole() {
    if (fd_ >= 0) ::close(fd_);
  }
  BlackHole(const BlackHole&) = delete;
  BlackHole& operator=(const BlackHole&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1, port_ = 0;
};

}  // namespace pgtest
