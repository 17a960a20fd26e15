// The worker drives one easy handle through a multi handle, so that cancelling is a wake-up of
// curl_multi_poll rather than a wait for the next progress callback. The only state shared with the
// main thread is `Shared`: the cancel flag and the multi handle (guarded by its mutex, so a wake-up
// never meets a handle being freed). The response travels to the main loop inside the posted closure.
#include "platform/net/desktop/CurlDownloader.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/MainLoop.h"

namespace platform {

namespace {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  std::vector<std::uint8_t>* body;
  std::size_t maxBytes;
  bool tooLarge = false;
};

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
  CURLM* multi = nullptr;  // set while the worker's transfer runs
};

Download Fail(const std::string& url, DownloadError error, const DownloadLimits& limits,
              std::string_view detail = {}) {
  Download d;
  d.error = error;
  d.message = DownloadFailureText(url, error, limits, detail);
  return d;
}

Download RunTransfer(const std::string& url, const DownloadLimits& limits, Shared& shared) {
  if (!CheckDownloadUrl(url).empty()) return Fail(url, DownloadError::BadAddress, limits);
  InitCurlOnce();
  CURL* easy = curl_easy_init();
  CURLM* multi = curl_multi_init();
  if (!easy || !multi) {
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    return Fail(url, DownloadError::Unreachable, limits, "the web client could not start");
  }
  Download response;
  Transfer transfer{&response.body, limits.maxBytes};
  char errorText[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, limits.maxRedirects);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "RingGuard/1.0");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  curl_multi_add_handle(multi, easy);
  {
    std::lock_guard<std::mutex> guard(shared.mutex);
    shared.multi = multi;
  }

  CURLcode result = CURLE_OK;
  bool finished = false;
  while (!shared.cancelled.load()) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      finished = true;
      break;
    }
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg == CURLMSG_DONE) {
        result = msg->data.result;
        finished = true;
      }
    }
    if (finished || running == 0) break;
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }

  {
    std::lock_guard<std::mutex> guard(shared.mutex);
    shared.multi = nullptr;
  }
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_multi_remove_handle(multi, easy);
  curl_easy_cleanup(easy);
  curl_multi_cleanup(multi);

  const std::string detail = errorText[0] ? errorText : curl_easy_strerror(result);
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
  } else {
    response.status = status;
    return response;
  }
  failure.status = status;
  return failure;
}

class CurlRequest final : public DownloadRequest {
 public:
  CurlRequest(std::string url, MainLoop& loop, Downloader::Done done, Downloader::AfterTransfer afterTransfer,
              DownloadLimits limits)
      : shared_(std::make_shared<Shared>()) {
    worker_ = std::thread([shared = shared_, url = std::move(url), &loop, done = std::move(done),
                           afterTransfer = std::move(afterTransfer), limits]() mutable {
      Download response = RunTransfer(url, limits, *shared);
      if (shared->cancelled.load()) return;
      if (afterTransfer) {
        try {
          afterTransfer(response);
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
      if (shared_->multi) curl_multi_wakeup(shared_->multi);
    }
    if (worker_.joinable()) worker_.join();
  }

 private:
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
};

}  // namespace

CurlDownloader::CurlDownloader(MainLoop& loop, DownloadLimits limits) : loop_(loop), limits_(limits) {}

std::unique_ptr<DownloadRequest> CurlDownloader::Get(std::string url, Done done,
                                                     AfterTransfer afterTransfer) {
  return std::make_unique<CurlRequest>(std::move(url), loop_, std::move(done), std::move(afterTransfer),
                                       limits_);
}

std::unique_ptr<Downloader> MakePlatformDownloader(MainLoop& loop, DownloadLimits limits) {
  return std::make_unique<CurlDownloader>(loop, limits);
}

}  // namespace platform
