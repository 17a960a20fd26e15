/*
 * Drives one non-blocking IPv4 socket as an HTTP/1.1 client, and holds the helpers that parse a
 * target address and build request text. Connect comes first, then Send; OnWritable finishes a
 * request the socket did not take whole, and OnReadable gathers bytes until ParseAnswer finds a
 * complete answer. The unsent part is out_ from written_ on, and busy_ lasts from Send until the
 * answer is complete or Close runs. Send and receive errors close the socket, so the owner must
 * Connect before the next Send.
 */
#include "HttpConnection.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <charconv>
#include <cstring>

namespace loadgen {

bool ParseTarget(const std::string& text, Target& out) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = text.substr(0, colon);
  unsigned port = 0;
  const char* first = text.data() + colon + 1;
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(first, last, port);
  if (ec != std::errc() || end != last || port == 0 || port > 65535) return false;
  out.address = {};
  out.address.sin_family = AF_INET;
  out.address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &out.address.sin_addr) != 1) return false;
  out.text = text;
  return true;
}

HttpConnection::~HttpConnection() {
  Close();
}

// Also drops a half-sent request and a partial answer, so nothing leaks into the next connection.
// Calling it twice does no harm, as fd_ is then -1.
void HttpConnection::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  busy_ = false;
  out_.clear();
  written_ = 0;
  in_.clear();
}

bool HttpConnection::Connect(std::string& error) {
  Close();
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  const int one = 1;
  // Sends small requests at once; Nagle's algorithm could hold them back and distort the measured
  // latency.
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // EINPROGRESS is the normal result here: the outcome shows later, when the socket turns writable
  // or reports an error.
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&target_.address), sizeof target_.address) != 0 &&
      errno != EINPROGRESS) {
    error = "connect to " + target_.text + ": " + std::strerror(errno);
    Close();
    return false;
  }
  return true;
}

bool HttpConnection::Send(std::string request, std::string& error) {
  out_ = std::move(request);
  written_ = 0;
  in_.clear();
  busy_ = true;
  // OnWritable returns false both when all is sent and on failure; only `error` tells them apart,
  // so callers pass it in empty.
  return OnWritable(error) || error.empty();
}

bool HttpConnection::OnWritable(std::string& error) {
  while (written_ < out_.size()) {
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE and
    // end the process.
    const ssize_t n = send(fd_, out_.data() + written_, out_.size() - written_, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR || errno == ENOTCONN) return true;  // still connecting
      error = std::string("send: ") + std::strerror(errno);
      Close();
      return false;
    }
    written_ += static_cast<std::size_t>(n);
  }
  return false;
}

bool HttpConnection::OnReadable(Response& done, std::string& error) {
  char buffer[16384];
  for (;;) {
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n > 0) {
      in_.append(buffer, static_cast<std::size_t>(n));
      // A short read means the socket is drained for now; a full buffer may have more behind it.
      if (static_cast<std::size_t>(n) < sizeof buffer) break;
      continue;
    }
    if (n == 0) {
      error = "the server closed the connection";
      Close();
      return false;
    }
    if (errno == EAGAIN || errno == EINTR) break;
    error = std::string("recv: ") + std::strerror(errno);
    Close();
    return false;
  }
  return ParseAnswer(done, error);
}

bool HttpConnection::ParseAnswer(Response& done, std::string& error) {
  const std::size_t headEnd = in_.find("\r\n\r\n");
  if (headEnd == std::string::npos) return false;
  // "HTTP/1.1 200 OK"
  if (in_.size() < 12 || in_.compare(0, 5, "HTTP/") != 0) {
    error = "not an HTTP answer";
    Close();
    return false;
  }
  int status = 0;
  // The status sits at a fixed place: "HTTP/1.1 " takes nine characters, so its digits are 9 to
  // 11.
  std::from_chars(in_.data() + 9, in_.data() + 12, status);
  std::size_t length = std::string::npos;
  bool closeAfter = false;
  std::size_t line = in_.find("\r\n") + 2;
  while (line < headEnd) {
    const std::size_t next = in_.find("\r\n", line);
    const char* p = in_.data() + line;
    const std::size_t size = next - line;
    if (size > 15 && strncasecmp(p, "content-length:", 15) == 0) {
      std::size_t i = 15;
      while (i < size && p[i] == ' ') ++i;
      length = 0;
      std::from_chars(p + i, p + size, length);
    } else if (size > 11 && strncasecmp(p, "connection:", 11) == 0 &&
               std::string(p + 11, size - 11).find("close") != std::string::npos) {
      closeAfter = true;
    }
    line = next + 2;
  }
  if (length == std::string::npos) {
    error = "an answer without Content-Length";
    Close();
    return false;
  }
  // With the blank line found at 100 and a length of 50, the answer is whole at 154 bytes; until
  // then in_ is kept and parsed again on the next read.
  if (in_.size() < headEnd + 4 + length) return false;
  done.status = status;
  done.body.assign(in_, headEnd + 4, length);
  in_.clear();
  busy_ = false;
  if (closeAfter) {
    // The server ends this connection (a limit or its shutdown): the next request opens another.
    std::string ignored;
    Close();
    Connect(ignored);
  }
  return true;
}

std::string BuildRequest(const char* method, const std::string& path, const std::string& body,
                         const std::string& token) {
  std::string r;
  r.reserve(160 + path.size() + body.size() + token.size());
  r += method;
  r += ' ';
  r += path;
  r += " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: ringguard-load\r\n";
  if (!token.empty()) {
    r += "Authorization: Bearer ";
    r += token;
    r += "\r\n";
  }
  // A POST without a body still states Content-Length: 0, as the new-player request does.
  if (!body.empty() || std::strcmp(method, "POST") == 0 || std::strcmp(method, "PUT") == 0) {
    r += "Content-Type: application/json\r\nContent-Length: ";
    r += std::to_string(body.size());
    r += "\r\n";
  }
  r += "\r\n";
  r += body;
  return r;
}

}  // namespace loadgen
