#pragma once
/// The HTTP/1.1 side of the server, on Boost.Beast and Asio: one io_context run by `workers` threads,
/// one strand per connection. A connection reads one request at a time through four time-limited
/// steps (idle wait for the first byte, the header, the body, the answer's write), checks the limits
/// of RequestLimits.h, the address's and the player's rate, the token, and hands the request to the
/// Service; the answer comes back onto the connection's strand, from a storage thread perhaps.
///
/// Stopping (SIGTERM, SIGINT, or Stop()): the listener closes, idle connections close, every request
/// already read is answered (with "Connection: close") and its write finished, the storage drains,
/// and Run returns 0. After drainSeconds, connections still open are cut.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/AccessLog.h"
#include "server/Crypto.h"
#include "server/Storage.h"
#include "server/VerifierPool.h"

namespace server {

struct ServerConfig {
  std::string host = "127.0.0.1";
  int port = 8080;  ///< 0: any free port (Address() tells which)
  int workers = 2;
  double headerSeconds = 10;  ///< from the request's first byte to the end of its header
  double bodySeconds = 10;    ///< from the end of the header to the end of the body
  double idleSeconds = 60;    ///< a kept-alive connection waiting for its next request
  double writeSeconds = 10;   ///< writing one answer
  int maxConnections = 10000;
  double ratePerAddress = 200;  ///< requests a second; 0: no limit
  double ratePerPlayer = 50;
  /// Proxies whose X-Forwarded-For (its last address) names the client; from others it is ignored.
  std::vector<std::string> trustedProxies;
  /// Origins whose pages may call the API from a browser (server/Cors.h); none by default.
  std::vector<std::string> allowOrigins;
  double drainSeconds = 10;
  /// Plays each submitted replay before its score is entered; null: scores are entered unverified.
  VerifierPool* verifier = nullptr;
};

class HttpServer {
 public:
  HttpServer(ServerConfig config, Storage& storage, const ServerKey& key, AccessLog& log);
  ~HttpServer();

  /// Binds the listening socket; false with one line in `error` (address in use, not an address).
  bool Listen(std::string& error);
  /// "127.0.0.1:8080", once listening.
  std::string Address() const;
  /// Serves until SIGTERM or SIGINT, then stops as described above; returns the exit status (0).
  /// `ready` is called once the signals are caught, before the first connection is taken.
  int Run(const std::function<void()>& ready = {});

  struct Impl;  // the io context, the listener, the sessions (HttpServer.cpp)

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace server
