// The worker drives one easy handle through a multi handle, so that cancelling is a wake-up of
// curl_multi_poll rather than a wait for the next progress callback. The only state shared with the
// main thread is `Shared`: the cancel flag and the multi handle (guarded by its mutex, so a wake-up
// never meets a handle being freed). The response travels to the main loop inside the posted closure.
//
// libcurl is not linked: it and its TLS, Kerberos and LDAP libraries are loaded by the first transfer
// that gets past the address check (CurlLibrary), on its worker, and stay for the run. A game that
// downloads nothing never maps them. Where libcurl cannot be loaded, each download fails with the
// loader's reason, as an unreachable server would, and the game goes on.
#include "platform/net/desktop/CurlDownloader.h"

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "platform/MainLoop.h"
#include "platform/Module.h"

namespace platform {

namespace {

// The oldest libcurl with every call and option used here (CURLOPT_PROTOCOLS_STR came in 7.85.0).
constexpr unsigned kOldestCurl = 0x075500;
constexpr const char* kOldestCurlText = "7.85.0";

// The functions of libcurl the downloader calls, looked up by name; their types are the header's.
struct CurlApi {
  decltype(&curl_global_init) global_init;
  decltype(&curl_version_info) version_info;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_multi_init) multi_init;
  decltype(&curl_multi_add_handle) multi_add_handle;
  decltype(&curl_multi_remove_handle) multi_remove_handle;
  decltype(&curl_multi_perform) multi_perform;
  decltype(&curl_multi_info_read) multi_info_read;
  decltype(&curl_multi_poll) multi_poll;
  decltype(&curl_multi_wakeup) multi_wakeup;
  decltype(&curl_multi_cleanup) multi_cleanup;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

// One load per library name for the whole process, whichever worker asks first (the others wait for
// it); a failure is kept too, so every download says the same reason without trying again.
class CurlLibrary {
 public:
  static const CurlApi* Load(const std::string& soname, std::string& error) {
    static std::mutex mutex;
    static std::map<std::string, CurlLibrary> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = loaded.find(soname);
    if (it == loaded.end()) it = loaded.emplace(soname, Open(soname)).first;
    error = it->second.error_;
    return it->second.api_ ? &*it->second.api_ : nullptr;
  }

 private:
  static CurlLibrary Open(const std::string& soname) {
    CurlLibrary library;
    std::optional<Module> module = Module::Open(soname, library.error_);
    if (!module) return library;
    CurlApi api{};
    bool complete = true;
    auto find = [&](auto& function, const char* name) {
      if (!complete) return;
      function = module->Function<std::remove_pointer_t<std::remove_reference_t<decltype(function)>>>(
          name, library.error_);
      complete = function != nullptr;
    };
    find(api.global_init, "curl_global_init");
    find(api.version_info, "curl_version_info");
    find(api.easy_init, "curl_easy_init");
    find(api.easy_setopt, "curl_easy_setopt");
    find(api.easy_getinfo, "curl_easy_getinfo");
    find(api.easy_cleanup, "curl_easy_cleanup");
    find(api.easy_strerror, "curl_easy_strerror");
    find(api.multi_init, "curl_multi_init");
    find(api.multi_add_handle, "curl_multi_add_handle");
    find(api.multi_remove_handle, "curl_multi_remove_handle");
    find(api.multi_perform, "curl_multi_perform");
    find(api.multi_info_read, "curl_multi_info_read");
    find(api.multi_poll, "curl_multi_poll");
    find(api.multi_wakeup, "curl_multi_wakeup");
    find(api.multi_cleanup, "curl_multi_cleanup");
    find(api.slist_append, "curl_slist_append");
    find(api.slist_free_all, "curl_slist_free_all");
    if (!complete) return library;
    const curl_version_info_data* version = api.version_info(CURLVERSION_NOW);
    if (!version || version->version_num < kOldestCurl) {
      library.error_ = soname + " is libcurl " + (version && version->version ? version->version : "?") +
                       "; downloads need " + kOldestCurlText + " or later";
      return library;
    }
    // Once per process, before any handle, under the lock above: curl_global_init is not thread-safe
    // in every version.
    if (const CURLcode code = api.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
      library.error_ = soname + " could not start (" + api.easy_strerror(code) + ")";
      return library;
    }
    library.api_ = api;
    library.error_.clear();
    return library;
  }

  std::optional<CurlApi> api_;
  std::string error_;
};

struct Transfer {
  std::vector<std::uint8_t>* body;
  std::size_t maxBytes;
  bool tooLarge = false;
  double retryAfter = -1;
};

// Reads the Retry-After of the last answer (a redirect's headers come first and are replaced).
std::size_t ReadHeader(char* data, std::size_t size, std::size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const std::size_t n = size * count;
  const std::string_view line(data, n);
  constexpr std::string_view kName = "retry-after:";
  if (line.rfind("HTTP/", 0) == 0) transfer->retryAfter = -1;
  if (line.size() > kName.size()) {
    bool same = true;
    for (std::size_t i = 0; i < kName.size() && same; ++i)
      same = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i]))) == kName[i];
    if (same) transfer->retryAfter = ParseRetryAfter(line.substr(kName.size()));
  }
  return n;
}

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const std::size_t n = size * count;
  if (transfer->body->size() + n > transfer->maxBytes) {
    transfer->tooLarge = true;
    return 0;  // aborts the transfer with CURLE_WRITE_ERROR
  }
  transfer->body->insert(transfer->body->end(), data, data + n);
  return n;
}

struct Shared {
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  const CurlApi* curl = nullptr;  // set once the library is loaded
  CURLM* multi = nullptr;         // set while the worker's transfer runs
};

Download Fail(const std::string& url, DownloadError error, const DownloadLimits& limits,
              std::string_view detail = {}) {
  Download d;
  d.error = error;
  d.message = DownloadFailureText(url, error, limits, detail);
  return d;
}

// One transfer: a Get's (`send` false: redirects followed, a failure's body dropped) or a Send's.
Download RunTransfer(const HttpRequest& request, bool send, const DownloadLimits& limits,
                     const std::string& library, Shared& shared) {
  const std::string& url = request.url;
  if (std::string why = CheckHttpRequest(request, limits); !why.empty())
    return Fail(url, DownloadError::BadAddress, limits, why);
  std::string why;
  const CurlApi* curl = CurlLibrary::Load(library, why);
  if (!curl) return Fail(url, DownloadError::Unreachable, limits, "the web client is not available: " + why);
  {
    std::lock_guard<std::mutex> guard(shared.mutex);
    shared.curl = curl;
  }
  CURL* easy = curl->easy_init();
  CURLM* multi = curl->multi_init();
  if (!easy || !multi) {
    if (easy) curl->easy_cleanup(easy);
    if (multi) curl->multi_cleanup(multi);
    return Fail(url, DownloadError::Unreachable, limits, "the web client could not start");
  }
  Download response;
  Transfer transfer{&response.body, limits.maxBytes};
  char errorText[CURL_ERROR_SIZE] = {0};
  curl->easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl->easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, send ? 0L : 1L);
  curl->easy_setopt(easy, CURLOPT_MAXREDIRS, limits.maxRedirects);
  curl_slist* headers = nullptr;
  if (send) {
    for (const auto& [name, value] : request.headers) {
      const std::string line = name + ": " + value;
      if (curl_slist* more = curl->slist_append(headers, line.c_str())) headers = more;
    }
    // Small JSON bodies go at once, without waiting for a "100 Continue".
    if (curl_slist* more = curl->slist_append(headers, "Expect:")) headers = more;
    curl->easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (request.method != "GET") {
      curl->easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      curl->easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.c_str());
      if (request.method != "POST") curl->easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    curl->easy_setopt(easy, CURLOPT_HEADERFUNCTION, &ReadHeader);
    curl->easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  }
  curl->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
  curl->easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
  curl->easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl->easy_setopt(easy, CURLOPT_USERAGENT, "RingGuard/1.0");
  curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl->easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl->easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  curl->multi_add_handle(multi, easy);
  {
    std::lock_guard<std::mutex> guard(shared.mutex);
    shared.multi = multi;
  }

  CURLcode result = CURLE_OK;
  bool finished = false;
  while (!shared.cancelled.load()) {
    int running = 0;
    if (curl->multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      finished = true;
      break;
    }
    int queued = 0;
    while (CURLMsg* msg = curl->multi_info_read(multi, &queued)) {
      if (msg->msg == CURLMSG_DONE) {
        result = msg->data.result;
        finished = true;
      }
    }
    if (finished || running == 0) break;
    curl->multi_poll(multi, nullptr, 0, 1000, nullptr);
  }

  {
    std::lock_guard<std::mutex> guard(shared.mutex);
    shared.multi = nullptr;
  }
  long status = 0;
  curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl->multi_remove_handle(multi, easy);
  curl->easy_cleanup(easy);
  curl->multi_cleanup(multi);
  if (headers) curl->slist_free_all(headers);

  const std::string detail = errorText[0] ? errorText : curl->easy_strerror(result);
  Download failure;
  if (shared.cancelled.load()) return {};  // never delivered
  if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
    failure = Fail(url, DownloadError::TooLarge, limits);
  } else if (result == CURLE_TOO_MANY_REDIRECTS) {
    failure = Fail(url, DownloadError::TooManyRedirects, limits);
  } else if (result == CURLE_UNSUPPORTED_PROTOCOL) {
    failure = Fail(url, DownloadError::BadAddress, limits, "a redirect leads out of http and https");
  } else if (result == CURLE_OPERATION_TIMEDOUT) {
    failure = Fail(url, DownloadError::TimedOut, limits, detail);
  } else if (result != CURLE_OK || !finished) {
    failure = Fail(url, DownloadError::Unreachable, limits, detail);
  } else if (status >= 400) {
    failure = Fail(url, DownloadError::HttpStatus, limits, std::to_string(status));
    if (send) failure.body = std::move(response.body);
  } else {
    response.status = status;
    response.retryAfter = transfer.retryAfter;
    return response;
  }
  failure.status = status;
  failure.retryAfter = transfer.retryAfter;
  return failure;
}

class CurlRequest final : public DownloadRequest {
 public:
  CurlRequest(HttpRequest request, bool send, MainLoop& loop, Downloader::Done done,
              Downloader::AfterTransfer afterTransfer, DownloadLimits limits, const std::string& library)
      : shared_(std::make_shared<Shared>()) {
    worker_ =
        std::thread([shared = shared_, request = std::move(request), send, &loop, done = std::move(done),
                     afterTransfer = std::move(afterTransfer), limits, library]() mutable {
          const std::string& url = request.url;
          Download response = RunTransfer(request, send, limits, library, *shared);
          if (shared->cancelled.load()) return;
          if (afterTransfer) {
            try {
              afterTransfer(response, shared->cancelled);
            } catch (const std::exception& e) {
              response.error = DownloadError::Unreachable;
              response.message = "Cannot use the download of '" + url + "': " + e.what();
              response.body.clear();
            }
          }
          if (shared->cancelled.load()) return;
          // The closure holds the shared state, so a request destroyed before the Pump is seen as cancelled.
          loop.Post([shared, done = std::move(done), response = std::move(response)]() mutable {
            if (!shared->cancelled.load()) done(std::move(response));
          });
        });
  }

  ~CurlRequest() override {
    shared_->cancelled.store(true);
    {
      std::lock_guard<std::mutex> guard(shared_->mutex);
      if (shared_->multi) shared_->curl->multi_wakeup(shared_->multi);
    }
    if (worker_.joinable()) worker_.join();
  }

 private:
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
};

}  // namespace

CurlDownloader::CurlDownloader(MainLoop& loop, DownloadLimits limits, std::string library)
    : loop_(loop), limits_(limits), library_(std::move(library)) {}

std::unique_ptr<DownloadRequest> CurlDownloader::Get(std::string url, Done done,
                                                     AfterTransfer afterTransfer) {
  return std::make_unique<CurlRequest>(HttpRequest{.url = std::move(url)}, false, loop_, std::move(done),
                                       std::move(afterTransfer), limits_, library_);
}

std::unique_ptr<DownloadRequest> CurlDownloader::Send(HttpRequest request, Done done) {
  return std::make_unique<CurlRequest>(std::move(request), true, loop_, std::move(done), AfterTransfer{},
                                       limits_, library_);
}

std::unique_ptr<Downloader> MakePlatformDownloader(MainLoop& loop, DownloadLimits limits) {
  return std::make_unique<CurlDownloader>(loop, limits);
}

}  // namespace platform
