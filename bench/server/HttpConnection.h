#pragma once
// One keep-alive HTTP/1.1 client connection of the load generator, driven by an epoll loop: a request
// is written whole, the answer is read up to its Content-Length, and the connection stays open for the
// next request. One request is in flight at a time (no pipelining), as a player's game sends them.
#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace loadgen {

/// A server address on the loopback network: "127.0.0.1:8080".
struct Target {
  sockaddr_in address{};
  std::string text;
};

/// Parses "HOST:PORT" with a numeric IPv4 host; false on anything else.
bool ParseTarget(const std::string& text, Target& out);

/// An answer as far as the generator reads it.
struct Response {
  int status = 0;
  std::string body;
};

class HttpConnection {
 public:
  explicit HttpConnection(const Target& target) : target_(target) {}
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  /// Opens the socket (non-blocking) and starts connecting; false with `error` set on failure.
  bool Connect(std::string& error);
  int Fd() const { return fd_; }
  bool Busy() const { return busy_; }

  /// Queues `request` (a whole HTTP/1.1 request) and writes what the socket takes now.
  bool Send(std::string request, std::string& error);
  /// Writes the rest of a pending request when the socket is writable; true while some remains.
  bool WantsWrite() const { return written_ < out_.size(); }
  bool OnWritable(std::string& error);
  /// Reads what has arrived. Returns true when a whole answer is in `done` (then the connection is
  /// ready for the next request); false while more is needed or on error (`error` set, connection closed).
  bool OnReadable(Response& done, std::string& error);
  void Close();

 private:
  bool ParseAnswer(Response& done, std::string& error);

  Target target_;
  int fd_ = -1;
  bool busy_ = false;
  std::string out_;
  std::size_t written_ = 0;
  std::string in_;
};

/// Builds a request with the headers the server needs; `token` adds a bearer authorisation.
std::string BuildRequest(const char* method, const std::string& path, const std::string& body,
                         const std::string& token);

}  // namespace loadgen
