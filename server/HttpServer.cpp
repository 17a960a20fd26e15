// A connection is a Session on its own strand; at most one of its steps is pending at a time, and the
// only things that reach it from outside are the storage's answer and the drain, both posted to its
// strand. The sessions are listed (weakly) so that a drain can close those waiting idle.
#include "server/HttpServer.h"

#include <array>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "server/Api.h"
#include "server/Clock.h"
#include "server/Cors.h"
#include "server/Metrics.h"
#include "server/RateLimit.h"
#include "server/RequestLimits.h"
#include "server/Service.h"

namespace server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

// The steady clock does not jump when the system time is set, so durations, rate limits and the
// drain's deadline use it.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::chrono::steady_clock::duration Span(double seconds) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
}

// Outside text in a log line: printable ASCII, other bytes as '?', at most 200 bytes.
std::string Loggable(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size() && i < 200; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // A space (0x20) and a quote are replaced too, since they delimit the fields of the log line:
    // `/a b` is logged as `/a?b`.
    out += c > 0x20 && c < 0x7F && c != '"' ? static_cast<char>(c) : '?';
  }
  if (s.size() > 200) out += "...";
  return out;
}

}  // namespace

class Session;

// State shared by the sessions, which hold a plain reference to it and so must not outlive it.
// `trusted` is filled by Listen and read by each new session without a lock, so Listen has to come
// before Run.
struct HttpServer::Impl {
  // The service is built from the member `config`, because the parameter `c` has been moved from
  // by then. That relies on `config` being declared before `service`, and `ioc` before `acceptor`.
  Impl(ServerConfig c, Storage& s, const ServerKey& k, AccessLog& l)
      : config(std::move(c)),
        storage(s),
        key(k),
        log(l),
        service(s, k, config.verifier),
        ioc(std::max(1, config.workers)),
        acceptor(net::make_strand(ioc)),
        byAddress(config.ratePerAddress),
        byPlayer(config.ratePerPlayer) {}

  void Accept();
  void StartDrain();
  void WatchDrain(double deadline);

  ServerConfig config;
  Storage& storage;
  const ServerKey& key;
  AccessLog& log;
  Service service;
  Metrics metrics;
  // Before the io context: the sessions that its pending handlers still hold (answers of verifiers
  // that came after the stop) unlist themselves as the context is destroyed.
  std::mutex sessionsMutex;
  // Each listed session erases its own entry in its destructor, so an entry may briefly point to a
  // session that is already expiring.
  std::list<std::weak_ptr<Session>> sessions;
  net::io_context ioc;
  // On a strand of its own: accepts complete there, and the drain closes it there, never at once.
  tcp::acceptor acceptor;
  RateLimit byAddress, byPlayer;
  // Set once by StartDrain and not cleared again. Accept, WaitForRequest, the health route and
  // Send read it from different threads.
  std::atomic<bool> draining{false};
  std::unique_ptr<net::steady_timer> drainTimer;
  std::vector<net::ip::address> trusted;  // config.trustedProxies, parsed by Listen
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(HttpServer::Impl& server, tcp::socket socket)
      : s_(server), stream_(std::move(socket)), deadline_(stream_.get_executor()) {
    beast::error_code ec;
    // This fails when the peer has already left; the address is then "?" and the peer is not taken
    // for a proxy.
    const auto remote = stream_.remote_endpoint(ec);
    peer_ = ec ? std::string("?") : remote.address().to_string();
    if (!ec)
      for (const auto& t : s_.trusted) proxied_ = proxied_ || t == remote.address();
    address_ = peer_;
    // Counted for the whole life of the object, refused connections included. Accept compares this
    // number with the limit, and WatchDrain waits for it to reach zero.
    s_.metrics.connections.fetch_add(1, std::memory_order_relaxed);
  }
  // The last reference may go on any worker, hence the lock. A refused session was not put on the
  // list, so its `self_` must not be used; `listed_` tells.
  ~Session() {
    s_.metrics.connections.fetch_sub(1, std::memory_order_relaxed);
    std::lock_guard lock(s_.sessionsMutex);
    if (listed_) s_.sessions.erase(self_);
  }

  void Start() {
    {
      std::lock_guard lock(s_.sessionsMutex);
      // weak_from_this works only once a shared_ptr owns the session, so the listing happens here
      // and not in the constructor.
      self_ = s_.sessions.insert(s_.sessions.end(), weak_from_this());
      listed_ = true;
    }
    WaitForRequest();
  }

  // Too many connections: one answer, then closed.
  void Refuse() {
    s_.metrics.refusedConnections.fetch_add(1, std::memory_order_relaxed);
    Answer a = ErrorAnswer(503, "unavailable", "the server has too many connections; try again shortly");
    a.retryAfter = 1;
    // Makes Send close after the answer. No request was read, so `parser_` is empty, the log shows
    // "-" for method and target, and the time counts as 0.
    keepAlive_ = false;
    Send(std::move(a));
  }

  // The drain: a connection that waits for its next request closes now; one in a request finishes it.
  void OnDrain() {
    // `idle_` belongs to the session's strand, so it is tested there and not on the thread that
    // runs the drain.
    net::post(stream_.get_executor(), [self = shared_from_this()] {
      if (self->idle_) self->Close();
    });
  }

 private:
  void WaitForRequest() {
    if (s_.draining.load()) return Close();
    // Bytes already buffered are the start of a pipelined request. Waiting on the socket instead
    // could stall, since the client may have nothing more to send.
    if (buffer_.size() > 0) return ReadHeader();
    idle_ = true;
    Arm(s_.config.idleSeconds);
    // A plain read waits for the first bytes, so that a quiet connection is held to `idleSeconds`
    // and the header's own deadline starts only once something has arrived.
    stream_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->idle_ = false;
                              self->Disarm();
                              if (ec) return self->Close();
                              self->buffer_.commit(n);
                              self->ReadHeader();
                            });
  }

  // Every step has a deadline: the timer cancels the step's read or write, and the step's handler
  // then sees timedOut_, so that a header or a body that comes too slowly still gets its 408.
  void Arm(double seconds) {
    timedOut_ = false;
    // Cancelling a timer cannot recall a handler that is already queued, so each wait remembers
    // its step number. If Arm made it 5 and Disarm 6, the late handler sees the difference and
    // does nothing.
    const std::uint64_t step = ++step_;
    deadline_.expires_after(Span(seconds));
    deadline_.async_wait([self = shared_from_this(), step](beast::error_code ec) {
      if (ec || step != self->step_) return;  // disarmed, or fired as its step ended
      self->timedOut_ = true;
      beast::error_code ignored;
      self->stream_.cancel(ignored);
    });
  }
  // Leaves `timedOut_` as it is: the step's handler disarms first and then still needs to know why
  // its operation ended.
  void Disarm() {
    ++step_;
    deadline_.cancel();
  }

  void ReadHeader() {
    // A parser serves one message, so each request gets a fresh one; `buffer_` stays, as it may
    // hold bytes of the next request.
    parser_.emplace();
    LimitParser(*parser_);
    Arm(s_.config.headerSeconds);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              self->Disarm();
                              self->OnHeader(ec);
                            });
  }

  // Errors after which there is nobody to answer. A step cut off by its timer also ends in
  // operation_aborted, so callers test `timedOut_` before this, or the 408 would be lost.
  static bool Gone(const beast::error_code& ec) {
    return ec == http::error::end_of_stream || ec == net::error::eof || ec == net::error::connection_reset ||
           ec == net::error::operation_aborted;
  }

  void OnHeader(beast::error_code ec) {
    // Taken when the header read ends, so the logged and counted time leaves out the wait for the
    // header.
    started_ = SteadySeconds();
    if (timedOut_) return Fail({408, "timeout", "the header did not arrive in time", {}});
    if (Gone(ec)) return Close();
    if (ec) {
      const auto data = buffer_.data();
      return Fail(ParserError(ec, std::string_view(static_cast<const char*>(data.data()), data.size())));
    }
    // The checks come before "100 Continue" and before the body is read, so a client that waits
    // for that go-ahead gets the refusal without sending its body.
    if (auto refusal = CheckHeader(*parser_)) return Fail(*refusal);
    // The limit depends on the target, which is known only now. It is kept because ReadBody passes
    // it to ParserError.
    bodyLimit_ = BodyLimit(parser_->get().target());
    parser_->body_limit(bodyLimit_);
    if (parser_->is_done()) return Dispatch();
    if (beast::iequals(parser_->get()[http::field::expect], "100-continue")) {
      // Shared with the handler, since the text must live until the asynchronous write has
      // finished.
      auto cont = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
      Arm(s_.config.writeSeconds);
      net::async_write(stream_, net::buffer(*cont),
                       [self = shared_from_this(), cont](beast::error_code e, std::size_t) {
                         self->Disarm();
                         if (e || self->timedOut_) return self->Close();
                         self->ReadBody();
                       });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    Arm(s_.config.bodySeconds);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       self->Disarm();
                       if (self->timedOut_)
                         return self->Fail({408, "timeout", "the body did not arrive in time", {}});
                       if (Gone(ec)) return self->Close();
                       if (ec) return self->Fail(ParserError(ec, {}, self->bodyLimit_));
                       self->Dispatch();
                     });
  }

  // A request that cannot be read further: its answer, and the connection closes after it.
  void Fail(const ApiError& error) {
    // After a request that was not read properly, the start of the next one in the stream is
    // unknown, so the connection cannot be reused.
    keepAlive_ = false;
    // Only a complete header has a method and target to log; otherwise both stay empty and are
    // logged as "-".
    if (parser_ && parser_->is_header_done()) {
      method_ = std::string(parser_->get().method_string());
      target_ = std::string(parser_->get().target());
    }
    Send(ErrorAnswer(error));
  }

  // Runs the gates in order: address limit, preflight, parse error, health and metrics, token,
  // player limit, service. The early returns each go through Send, which also clears the request's
  // state.
  void Dispatch() {
    const auto& req = parser_->get();
    method_ = std::string(req.method_string());
    target_ = std::string(req.target());
    keepAlive_ = req.keep_alive();
    // An earlier request on this connection may have set another client's address from the proxy's
    // header, so each one starts again from the peer.
    address_ = peer_;
    const std::string_view origin = req[http::field::origin];
    // Left empty for an origin that is not allowed, and Send then adds no cross-origin header.
    origin_ = OriginAllowed(s_.config.allowOrigins, origin) ? std::string(origin) : std::string();
    if (proxied_) {
      // The proxy appends the address it took the request from: the last one is the one it vouches for.
      const std::string_view forwarded = req["X-Forwarded-For"];
      // From "a, b" this takes " b", trimmed below to "b". With no comma the whole value is used.
      std::string_view last =
          forwarded.substr(forwarded.rfind(',') == std::string_view::npos ? 0 : forwarded.rfind(',') + 1);
      while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
      while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
      beast::error_code bad;
      const auto client = net::ip::make_address(std::string(last), bad);
      // A missing or malformed entry leaves the proxy's own address in place, and the rate limit
      // then counts against that.
      if (!bad) address_ = client.to_string();
    }
    s_.metrics.inFlight.fetch_add(1, std::memory_order_relaxed);
    // Tells Send to undo the count. Refuse and Fail reach Send without passing here and must not
    // lower it.
    inFlight_ = true;
    const double now = SteadySeconds();
    // Parsed before the rate limit so that a 429 is still counted under its route.
    Parsed parsed = ParseApiRequest(req.method_string(), req.target(), req.body());
    route_ = parsed.route;
    // A nonzero result is the number of seconds to wait, passed on as Retry-After; zero lets the
    // request through.
    if (const int wait = s_.byAddress.Take(address_, now)) return RateLimited(wait);
    // Has to come before the token check: browsers send a preflight without the Authorization
    // header.
    if (!origin_.empty() && req.method() == http::verb::options &&
        !req[http::field::access_control_request_method].empty()) {
      Answer preflight;
      preflight.status = 204;
      preflightAnswer_ = true;
      return Send(std::move(preflight));
    }
    if (!parsed.request) return Send(ErrorAnswer(parsed.error));
    const ApiRequest& r = *parsed.request;
    if (r.route == Route::Health) {
      Answer a;
      if (s_.draining.load()) {
        a = ErrorAnswer(503, "unavailable", "the server is stopping");
        a.retryAfter = 1;
      } else {
        a.body = "{\"status\":\"ok\",\"engine\":\"" + s_.storage.Engine() +
                 "\",\"schema\":" + std::to_string(s_.storage.SchemaVersion()) + "}";
      }
      return Send(std::move(a));
    }
    if (r.route == Route::Metrics) {
      Answer a;
      a.body = s_.metrics.Text(s_.storage.Gauges());
      // Set on the session because `a.contentType` is empty; Send uses it in place of the JSON
      // default and then clears it.
      contentType_ = "text/plain; version=0.0.4";
      return Send(std::move(a));
    }
    PlayerId player = 0;
    if (r.needsPlayer) {
      const std::string_view auth = req[http::field::authorization];
      if (auth.empty()) return Send(ErrorAnswer(401, "unauthorized", "this route needs an access token"));
      // 7 is the length of "Bearer " with its space. The scheme is compared without regard to
      // case, and at least one character must follow it. Dividing Now() by a million gives the
      // seconds that CheckToken takes.
      const auto id = auth.size() > 7 && beast::iequals(auth.substr(0, 7), "Bearer ")
                          ? s_.key.CheckToken(auth.substr(7), Now() / 1'000'000)
                          : std::nullopt;
      if (!id) return Send(ErrorAnswer(401, "unauthorized", "the access token is not valid or has expired"));
      player = *id;
      player_ = player;
      // Taken after the token check, so that only requests with a valid token use up a player's
      // allowance. The address limit has been charged as well by then.
      if (const int wait = s_.byPlayer.Take("p" + std::to_string(player), now)) return RateLimited(wait);
    }
    // The answer may come on another thread, so it is posted to the strand. The captured `self`
    // keeps the session alive meanwhile; no read is pending and no deadline is armed during that
    // wait.
    s_.service.Handle(r, player, [self = shared_from_this()](Answer a) {
      net::post(self->stream_.get_executor(),
                [self, a = std::move(a)]() mutable { self->Send(std::move(a)); });
    });
  }

  void RateLimited(int wait) {
    Answer a =
        ErrorAnswer(429, "rate_limited", "too many requests; retry after " + std::to_string(wait) + " s");
    a.retryAfter = wait;
    Send(std::move(a));
  }

  void Send(Answer a) {
    // Decided once and captured by the write's handler, so that the Connection header and what
    // happens after the write agree even if a drain begins in between.
    const bool close = !keepAlive_ || s_.draining.load();
    auto res = std::make_shared<http::response<http::string_body>>();
    res->version(11);
    res->result(static_cast<unsigned>(a.status));
    res->set(http::field::server, "ringguard-server");
    if (!a.contentType.empty()) contentType_ = a.contentType;
    res->set(http::field::content_type, contentType_.empty() ? "application/json" : contentType_);
    if (a.retryAfter > 0) res->set(http::field::retry_after, std::to_string(a.retryAfter));
    if (!a.allow.empty()) res->set(http::field::allow, a.allow);
    if (a.status == 401) res->set(http::field::www_authenticate, "Bearer");
    if (!origin_.empty()) {
      for (const auto& [name, value] : CorsHeaders(origin_)) res->set(name, value);
      if (preflightAnswer_)
        for (const auto& [name, value] : PreflightHeaders()) res->set(name, value);
    }
    res->keep_alive(!close);
    res->body() = std::move(a.body);
    // Sets Content-Length from the body, so it has to follow the assignment of the body.
    res->prepare_payload();
    // `started_` is 0 for a connection refused before any request, which then counts as taking no
    // time.
    const double seconds = started_ > 0 ? SteadySeconds() - started_ : 0;
    s_.metrics.Count(route_, a.status, seconds);
    if (inFlight_) {
      s_.metrics.inFlight.fetch_sub(1, std::memory_order_relaxed);
      inFlight_ = false;
    }
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.3f", seconds * 1000);
    // Written before the response goes out: the line records the answer that was made, not that
    // the client received it.
    s_.log.Write(IsoTime(Now()) + " " + address_ + " \"" + Loggable(method_.empty() ? "-" : method_) + " " +
                 Loggable(target_.empty() ? "-" : target_) + "\" " + std::to_string(a.status) + " " +
                 (a.error.empty() ? "-" : a.error) + " " + std::to_string(res->body().size()) + " " + ms +
                 "ms" + (player_ ? " player=" + std::to_string(player_) : std::string()));
    // Cleared for the next request on this connection. One that fails before Dispatch would
    // otherwise be logged and counted with this request's values.
    method_.clear();
    target_.clear();
    contentType_.clear();
    origin_.clear();
    preflightAnswer_ = false;
    player_ = 0;
    route_ = Route::Unknown;
    started_ = 0;
    // True when the header or body was not read to its end, as after a refused header; closing
    // directly could then lose the answer.
    const bool unread = parser_ && !parser_->is_done();
    Arm(s_.config.writeSeconds);
    // The handler holds `res`, because the write refers to the message until it completes.
    http::async_write(stream_, *res,
                      [self = shared_from_this(), res, close, unread](beast::error_code ec, std::size_t) {
                        self->Disarm();
                        if (ec || self->timedOut_) return self->Close();
                        if (close) return unread ? self->Linger() : self->Close();
                        self->WaitForRequest();
                      });
  }

  // Errors are ignored, so this also works on a socket that the peer has already closed.
  // Cancelling the timer releases the reference its handler holds, and the session is destroyed
  // once its last handler is gone.
  void Close() {
    beast::error_code ec;
    deadline_.cancel();
    stream_.shutdown(tcp::socket::shutdown_send, ec);
    stream_.close(ec);
  }

  // After an answer to a request that was not read whole: the close waits a moment for the client's
  // unread bytes, since closing over them would reset the connection and lose the answer on its way.
  void Linger() {
    beast::error_code ec;
    stream_.shutdown(tcp::socket::shutdown_send, ec);
    // Armed on the first round only, so the one second bounds the whole linger and not each read.
    // Rearming each time would let a client that keeps sending hold the connection open.
    if (!lingering_) Arm(1);
    lingering_ = true;
    auto scratch = std::make_shared<std::array<char, 4096>>();
    stream_.async_read_some(net::buffer(*scratch),
                            [self = shared_from_this(), scratch](beast::error_code e, std::size_t) {
                              // Ends when the client closes, an error occurs or the second is
                              // over; the bytes read until then are thrown away.
                              if (e || self->timedOut_) return self->Close();
                              self->Linger();
                            });
  }

  HttpServer::Impl& s_;
  tcp::socket stream_;
  // The buffer's upper limit, with room for the longest request line, headers and submit body
  // together.
  beast::flat_buffer buffer_{kMaxRequestLine + kMaxHeaderBytes + kMaxSubmitBodyBytes + 4096};
  std::size_t bodyLimit_ = kMaxBodyBytes;
  net::steady_timer deadline_;
  std::optional<RequestParser> parser_;
  std::string peer_, address_, method_, target_, contentType_;
  std::string origin_;            // the request's Origin when it is allowed (server/Cors.h), else empty
  bool preflightAnswer_ = false;  // the answer is to an allowed preflight
  bool proxied_ = false;          // the peer is a trusted proxy
  Route route_ = Route::Unknown;
  PlayerId player_ = 0;
  double started_ = 0;
  // Number of the current step, raised by both Arm and Disarm, so that an old timer handler can
  // tell it is late.
  std::uint64_t step_ = 0;
  bool keepAlive_ = true, idle_ = false, inFlight_ = false, listed_ = false, timedOut_ = false,
       lingering_ = false;
  std::list<std::weak_ptr<Session>>::iterator self_;
};

void HttpServer::Impl::Accept() {
  // Each socket gets a strand of its own, on which its completion handlers run one at a time while
  // different sessions run in parallel on the workers.
  acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
    if (ec || draining.load()) {
      if (draining.load() || !acceptor.is_open()) return;  // closed, or about to be, by the drain
      // Out of descriptors or a connection reset before it was taken: keep listening.
      return Accept();
    }
    auto session = std::make_shared<Session>(*this, std::move(socket));
    // The new session has already counted itself, hence `>`: with a limit of 100 the 100th
    // connection is served and the 101st refused.
    if (metrics.connections.load() > config.maxConnections) {
      session->Refuse();
    } else {
      session->Start();
    }
    Accept();
  });
}

void HttpServer::Impl::StartDrain() {
  // The exchange lets only the first caller go on, so the drain is not started twice.
  if (draining.exchange(true)) return;
  std::fprintf(stderr, "ringguard-server: stopping: answering the requests in flight\n");
  // The signal's handler runs on any worker: the acceptor is closed on its own strand, after the
  // accept that may be completing there.
  net::post(acceptor.get_executor(), [this] {
    beast::error_code ec;
    acceptor.close(ec);
  });
  // Strong references are collected under the lock and outlive it. If the last one were dropped
  // while it was held, ~Session would lock the same mutex again and deadlock.
  std::vector<std::shared_ptr<Session>> open;
  {
    std::lock_guard lock(sessionsMutex);
    for (auto& w : sessions)
      if (auto s = w.lock()) open.push_back(std::move(s));
  }
  for (auto& s : open) s->OnDrain();
  drainTimer = std::make_unique<net::steady_timer>(ioc);
  WatchDrain(SteadySeconds() + config.drainSeconds);
}

void HttpServer::Impl::WatchDrain(double deadline) {
  // Polls the connection count every 10 ms and ends when it is zero or the deadline has passed.
  if (metrics.connections.load() == 0 || SteadySeconds() > deadline) {
    if (metrics.connections.load() > 0)
      std::fprintf(stderr, "ringguard-server: %lld connections still open after %.0f s; cutting them\n",
                   static_cast<long long>(metrics.connections.load()), config.drainSeconds);
    // Makes run() return in each worker; handlers still pending are not run but destroyed later
    // with the context.
    ioc.stop();
    return;
  }
  drainTimer->expires_after(std::chrono::milliseconds(10));
  drainTimer->async_wait([this, deadline](beast::error_code) { WatchDrain(deadline); });
}

HttpServer::HttpServer(ServerConfig config, Storage& storage, const ServerKey& key, AccessLog& log)
    : impl_(std::make_unique<Impl>(std::move(config), storage, key, log)) {}

// Defined here because destroying the unique_ptr needs the complete Impl type.
HttpServer::~HttpServer() = default;

bool HttpServer::Listen(std::string& error) {
  beast::error_code ec;
  const auto address = net::ip::make_address(impl_->config.host, ec);
  if (ec) {
    error = "'" + impl_->config.host + "' is not an IP address";
    return false;
  }
  // An invalid proxy entry fails the start before any socket is opened.
  for (const std::string& proxy : impl_->config.trustedProxies) {
    const auto a = net::ip::make_address(proxy, ec);
    if (ec) {
      error = "--trusted-proxy: '" + proxy + "' is not an IP address";
      return false;
    }
    impl_->trusted.push_back(a);
  }
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(impl_->config.port));
  auto& a = impl_->acceptor;
  // Each step runs only if the one before it succeeded, so `ec` keeps the first failure for the
  // message.
  a.open(endpoint.protocol(), ec);
  // Allows a restart to bind the port while old connections on it are still in TIME_WAIT.
  if (!ec) a.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(endpoint, ec);
  if (!ec) a.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + impl_->config.host + ":" + std::to_string(impl_->config.port) + ": " +
            ec.message();
    return false;
  }
  return true;
}

// Asks the socket rather than the config, so with port 0 it gives the port the system chose. An
// IPv6 host is put in brackets to set it off from the port.
std::string HttpServer::Address() const {
  beast::error_code ec;
  const auto ep = impl_->acceptor.local_endpoint(ec);
  if (ec) return "?";
  const std::string host =
      ep.address().is_v6() ? "[" + ep.address().to_string() + "]" : ep.address().to_string();
  return host + ":" + std::to_string(ep.port());
}

int HttpServer::Run(const std::function<void()>& ready) {
  Impl& s = *impl_;
  net::signal_set signals(s.ioc, SIGTERM, SIGINT);
  // Waits for one signal only, the one that starts the drain.
  signals.async_wait([&s](beast::error_code ec, int) {
    if (!ec) s.StartDrain();
  });
  // Called before the first accept; clients that connect after Listen wait in the system's queue
  // until then.
  if (ready) ready();
  s.Accept();
  std::vector<std::thread> threads;
  // Starts at 1 because the calling thread is a worker as well: 4 workers mean 3 threads here plus
  // the run() below.
  for (int i = 1; i < std::max(1, s.config.workers); ++i) threads.emplace_back([&s] { s.ioc.run(); });
  s.ioc.run();
  for (auto& t : threads) t.join();
  // Comes after the joins, when no worker is left that could run a session's handler and hand the
  // storage more work.
  s.storage.Drain();
  std::fprintf(stderr, "ringguard-server: stopped\n");
  return 0;
}

}  // namespace server
