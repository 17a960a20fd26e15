#pragma once
/// Downloader: HTTP(S) requests of the platform, answered on the main loop.
///
/// Get starts a transfer in the platform's background (a worker thread on the desktop, the browser's
/// fetch on the web) and returns at once. When the transfer ends, the optional `afterTransfer` step
/// runs (on the worker where there is one, else on the main loop; it must not touch game state), and
/// then `done` is posted to the main loop (platform::MainLoop::Post): it runs at a later Pump, never
/// inside Get. Exactly one `done` per request, unless the request is cancelled first.
///
/// Cancelling: destroying the DownloadRequest cancels it at once; `done` is not called afterwards,
/// even when it was already posted. A request must not outlive its downloader. The `afterTransfer`
/// step is handed the request's cancel flag: a long step (a picture's decoding) stops when it is set,
/// so that cancelling (and quitting, which destroys every request) never waits for it.
///
/// The contract every implementation keeps, so that a download behaves the same on every platform:
///  - only http and https addresses, also for redirects (CheckDownloadUrl); at most
///    DownloadLimits::maxRedirects redirects;
///  - a connect time-out and a total time-out (DownloadLimits);
///  - a body of at most DownloadLimits::maxBytes, refused from the Content-Length when given, else
///    cut off as it arrives;
///  - an HTTP status of 400 or more is an error;
///  - every failure has its kind and a one-line message made by DownloadFailureText
///    ("Cannot download 'URL': the server answered HTTP 404"); the body of a failure is empty.
/// The limits are fixed when the downloader is made.
///
/// Send is the same transfer with a method, request headers and a body (a JSON API's POST and PUT),
/// under the same limits and failure texts, with two differences: it follows no redirect (a 3xx is
/// answered as it is), and an answer of 400 or more keeps its body (a server's error text), so that
/// the caller can read why. A Retry-After header in seconds is given as Download::retryAfter. A
/// request whose method, header or body is refused (CheckHttpRequest) fails as BadAddress.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class MainLoop;

struct DownloadLimits {
  long connectTimeoutMs = 10000;
  long totalTimeoutMs = 30000;
  long maxRedirects = 5;
  std::size_t maxBytes = std::size_t{16} << 20;
};

enum class DownloadError {
  None,
  BadAddress,        ///< empty, too long, not http or https (also after a redirect), or not printable ASCII
  Unreachable,       ///< no connection (name not found, refused, TLS failed, the connection broke)
  TimedOut,          ///< the connect or the total time-out ran out
  TooLarge,          ///< the body is larger than maxBytes
  TooManyRedirects,  ///< more than maxRedirects redirects
  HttpStatus,        ///< the server answered 400 or more
};

struct Download {
  DownloadError error = DownloadError::None;
  std::string message;  ///< empty on success, else DownloadFailureText's line
  long status = 0;      ///< the HTTP status of the last response; 0 when none arrived
  std::vector<std::uint8_t> body;
  double retryAfter = -1;  ///< Send: the answer's Retry-After in seconds; -1 when it has none
  bool ok() const { return error == DownloadError::None; }
};

/// A request of Send: the method, the address, headers and a body.
struct HttpRequest {
  std::string method = "GET";  ///< GET, POST, PUT or DELETE
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  ///< name and value, sent as given
  std::string body;                                          ///< sent as it is (none when empty)
};

/// A download in progress; destroying it cancels the download.
class DownloadRequest {
 public:
  virtual ~DownloadRequest() = default;
};

class Downloader {
 public:
  /// The step after the transfer: the download, and the flag set when the request is cancelled.
  using AfterTransfer = std::function<void(Download&, const std::atomic<bool>& cancelled)>;
  using Done = std::function<void(Download)>;

  virtual ~Downloader() = default;
  /// Starts the download of `url`; see the contract above.
  virtual std::unique_ptr<DownloadRequest> Get(std::string url, Done done,
                                               AfterTransfer afterTransfer = {}) = 0;
  /// Starts `request`; see Send in the contract above.
  virtual std::unique_ptr<DownloadRequest> Send(HttpRequest request, Done done) = 0;
  virtual const DownloadLimits& Limits() const = 0;
};

/// The downloader of this platform (libcurl on the desktop), answering through `loop`.
std::unique_ptr<Downloader> MakePlatformDownloader(MainLoop& loop, DownloadLimits limits = {});

/// Why the address is refused (empty, longer than 8192 characters, not http or https, a blank or a
/// character outside printable ASCII); empty when it is allowed.
std::string CheckDownloadUrl(std::string_view url);

/// Why the request of Send is refused (its address as CheckDownloadUrl; a method other than GET,
/// POST, PUT and DELETE; a header name that is not a token, a value with a control character; more
/// than 32 headers; a body larger than maxBytes); empty when it is allowed.
std::string CheckHttpRequest(const HttpRequest& request, const DownloadLimits& limits);

/// The seconds of a Retry-After value ("120"); -1 when it is not a whole number of seconds (a date
/// is not read: the caller's own back-off applies then).
double ParseRetryAfter(std::string_view value);

/// "Cannot download 'URL': " and the reason of the kind; `detail` completes Unreachable and TimedOut
/// (the transport's own words) and HttpStatus (the status).
std::string DownloadFailureText(std::string_view url, DownloadError error, const DownloadLimits& limits,
                                std::string_view detail = {});

}  // namespace platform
