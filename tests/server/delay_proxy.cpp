/*
 * Relays TCP connections from a free loopback port to a port on the same machine, passing data on
 * after a set delay. The accept thread gives a client its own upstream socket and two pipes, one
 * per direction; in a pipe one thread queues what it reads with a due time and another sends it
 * when due. Shutdown runs down the same path: the stop flag ends the readers, and an ended pipe
 * lets its writer drain and finish.
 */
#include "delay_proxy.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>

namespace pgtest {

using Clock = std::chrono::steady_clock;

// The zeroed address leaves the port at 0, which asks the system for a free one; getsockname then
// reads back which it gave. On failure port keeps the caller's value.
int listenOnLoopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(a.sin_port);
  return fd;
}

// One direction of one connection: what is read is written `delay` later.
struct DelayProxy::Pipe {
  std::mutex mutex;
  std::condition_variable ready;
  // One reader adds the same delay each time, so due times never fall along the queue and the
  // front is always next.
  std::deque<std::pair<Clock::time_point, std::string>> held;
  bool ended = false;

  void read(int from, std::chrono::milliseconds delay, const std::atomic<bool>& stop) {
    char buffer[65536];
    for (;;) {
      pollfd p{from, POLLIN, 0};
      if (stop || ::poll(&p, 1, 100) < 0) break;
      if (p.revents == 0) continue;
      const ssize_t n = ::read(from, buffer, sizeof buffer);
      if (n <= 0) break;
      std::lock_guard lock(mutex);
      held.emplace_back(Clock::now() + delay, std::string(buffer, static_cast<size_t>(n)));
      ready.notify_all();
    }
    std::lock_guard lock(mutex);
    ended = true;
    ready.notify_all();
  }

  void write(int to) {
    std::unique_lock lock(mutex);
    for (;;) {
      ready.wait(lock, [&] { return ended || !held.empty(); });
      // An ended pipe still sends what it holds: the loop breaks here only with the queue empty.
      if (held.empty()) break;
      const auto due = held.front().first;
      if (Clock::now() < due) {
        ready.wait_until(lock, due);
        continue;
      }
      std::string data = std::move(held.front().second);
      held.pop_front();
      // Send may block; holding the lock meanwhile would keep the reader from stamping new data
      // and so lengthen its delay.
      lock.unlock();
      for (size_t sent = 0; sent < data.size();) {
        const ssize_t n = ::send(to, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
          ::shutdown(to, SHUT_RDWR);
          return;
        }
        sent += static_cast<size_t>(n);
      }
      lock.lock();
    }
    ::shutdown(to, SHUT_WR);
  }
};

DelayProxy::DelayProxy(int upstreamPort, std::chrono::milliseconds oneWay)
    : upstream_(upstreamPort), delay_(oneWay) {
  listen_ = listenOnLoopback(port_);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

void DelayProxy::acceptLoop() {
  while (!stop_) {
    pollfd p{listen_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const int client = ::accept(listen_, nullptr, nullptr);
    if (client < 0) continue;
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(upstream_));
    if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(client);
      ::close(server);
      continue;
    }
    // Each piece goes on as it comes, as libpq's own sockets send it: the
    // link's delay is the only one.
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto up = std::make_shared<Pipe>(), down = std::make_shared<Pipe>();
    std::lock_guard lock(mutex_);
    sockets_.push_back(client);
    sockets_.push_back(server);
    const auto delay = delay_;
    threads_.emplace_back([this, up, client, delay] { up->read(client, delay, stop_); });
    threads_.emplace_back([up, server] { up->write(server); });
    threads_.emplace_back([this, down, server, delay] { down->read(server, delay, stop_); });
    threads_.emplace_back([down, client] { down->write(client); });
  }
}

// The acceptor is joined first, so threads_ no longer grows while it is walked; descriptors are
// closed last, when no thread still uses their numbers.
DelayProxy::~DelayProxy() {
  stop_ = true;
  acceptor_.join();
  for (std::thread& t : threads_) t.join();
  for (const int fd : sockets_) ::close(fd);
  if (listen_ >= 0) ::close(listen_);
}

}  // namespace pgtest
