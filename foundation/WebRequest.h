#pragma once
/// WebRequest: one HTTP(S) GET on a worker thread, answered on the main loop.
///
/// The transfer runs on its own thread with libcurl. When it ends, an optional step runs on that
/// thread too (decoding a picture, say), and then `done` is posted to the main loop
/// (platform::MainLoop::Post), so it runs at a later Pump on the main thread, never inside the
/// constructor. Destroying the request cancels it at once: the worker is woken, stops, and is joined;
/// a `done` that was posted but has not run yet is then skipped.
///
/// Limits: only http and https addresses (also for redirects); a connect time-out and a total
/// time-out; at most `maxRedirects` redirects; a body of at most `maxBytes` (refused from the
/// Content-Length when given, else cut off as it arrives). An HTTP status of 400 or more is an error.
/// Every failure sets Response::error to a clear one-line text; success leaves it empty.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {
class MainLoop;
}

namespace rg {

class WebRequest {
 public:
  struct Limits {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    long maxRedirects = 5;
    std::size_t maxBytes = 16u << 20;
  };
  struct Response {
    std::string error;  ///< empty on success
    long status = 0;    ///< the HTTP status of the last response; 0 when none arrived
    std::vector<std::uint8_t> body;
  };
  /// Runs on the worker after the transfer, before `done` is posted; may change the response.
  using AfterTransfer = std::function<void(Response&)>;
  /// Runs on the main loop with the final response.
  using Done = std::function<void(Response)>;

  /// The limits new requests get when none are given; main loop only.
  static Limits DefaultLimits();
  static void SetDefaultLimits(Limits limits);
  /// Why the address is refused (not http or https, empty, too long); empty when it is allowed.
  static std::string CheckUrl(std::string_view url);

  WebRequest(std::string url, platform::MainLoop& loop, Done done, AfterTransfer afterTransfer = {},
             Limits limits = DefaultLimits());
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
};

}  // namespace rg
