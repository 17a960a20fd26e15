#pragma once
// A tiny blocking HTTP/1.1 server on 127.0.0.1 at an ephemeral port, for download tests. Each
// connection gets its own thread; the route of the request path decides the answer. Stop() (or the
// destructor) closes everything, also connections that a route keeps open without answering.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class TestHttpServer {
 public:
  struct Route {
    enum class Kind { Respond, Hang } kind = Kind::Respond;
    std::string head;  ///< status line and headers, without the blank line
    std::string body;
    int delayMs = 0;  ///< how long the answer waits after the request arrived
  };

  /// status "200 OK"; Content-Length is added unless withLength is false (then the body ends at close).
  static Route Respond(const std::string& status, const std::string& body,
                       const std::string& extraHeaders = "", bool withLength = true) {
    std::string head = "HTTP/1.1 " + status + "\r\nConnection: close\r\n" + extraHeaders;
    if (withLength) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return {Route::Kind::Respond, head, body};
  }
  static Route Hang() { return {Route::Kind::Hang, {}, {}}; }
  /// The same answer, sent `delayMs` after the request arrived.
  static Route Slow(int delayMs, Route route) {
    route.delayMs = delayMs;
    return route;
  }

  TestHttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0) throw std::runtime_error("socket failed");
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 16) != 0)
      throw std::runtime_error("bind/listen failed");
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }
  ~TestHttpServer() { Stop(); }
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  void Add(const std::string& path, Route route) {
    std::lock_guard<std::mutex> guard(mutex_);
    routes_[path] = std::move(route);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int RequestCount() const { return requests_.load(); }

  void Stop() {
    if (stopping_.exchange(true)) return;
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> workers;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      workers.swap(workers_);
    }
    for (auto& w : workers) w.join();
    ::close(listener_);
  }

 private:
  void AcceptLoop() {
    while (!stopping_.load()) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> guard(mutex_);
      workers_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  /// Reads up to the end of the request head; false when the peer or the server stops first.
  bool ReadHead(int fd, std::string& head) {
    char buffer[2048];
    while (head.find("\r\n\r\n") == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (stopping_.load()) return false;
      if (::poll(&p, 1, 20) <= 0) continue;
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  void Serve(int fd) {
    std::string head;
    if (ReadHead(fd, head)) {
      ++requests_;
      const auto firstSpace = head.find(' ');
      const auto secondSpace = head.find(' ', firstSpace + 1);
      const std::string path = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
      Route route = Respond("404 Not Found", "no such route");
      {
        std::lock_guard<std::mutex> guard(mutex_);
        if (auto it = routes_.find(path); it != routes_.end()) route = it->second;
      }
      if (route.kind == Route::Kind::Hang) {
        while (!stopping_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      } else {
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(route.delayMs);
        while (!stopping_.load() && std::chrono::steady_clock::now() < due)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!stopping_.load()) SendAll(fd, route.head + "\r\n" + route.body);
      }
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }

  static void SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
      ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;  // the client gave up (a size limit, a time-out)
      sent += static_cast<std::size_t>(n);
    }
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::thread acceptor_;
  std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::vector<std::thread> workers_;
};

}  // namespace testsupport
