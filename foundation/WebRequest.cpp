// The worker drives one easy handle through a multi handle, so that cancelling is a wake-up of
// curl_multi_poll rather than a wait for the next progress callback. The only state shared with the
// main thread is `Shared`: the cancel flag and the multi handle (guarded by its mutex, so a wake-up
// never meets a handle being freed). The response travels to the main loop inside the posted closure.
#include "foundation/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <stdexcept>

#include "platform/MainLoop.h"

namespace rg {

namespace {

// Downloads one address per object on a thread that the constructor starts and the destructor
// joins. The worker calls Download, which checks the address, runs the transfer and turns the
// outcome into a Response; the optional step may then change it before it is posted. Cancellation
// is a flag tested in the transfer loop, before the step, before the post and again when the
// posted closure runs. The destructor sets it before waking the worker, since a worker woken
// earlier could go back to waiting.
constexpr std::size_t kMaxUrlLength = 8192;

// Read without a lock: the constructor's default argument copies it on the calling thread, so the
// worker holds its own copy and later changes leave running requests alone.
WebRequest::Limits gDefaultLimits;

void InitCurlOnce() {
  static std::once_flag once;
  // Several workers may arrive together; call_once makes the others wait until the global set-up
  // is done.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  std::vector<std::uint8_t>* body;
  std::size_t maxBytes;
  // Tells this limit apart from other write failures, which also end in CURLE_WRITE_ERROR.
  bool tooLarge = false;
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const std::size_t n = size * count;
  // Tested before the bytes are added, so the body stays within the limit: with maxBytes 100 and
  // 90 held, 10 more are taken, 16 more are refused.
  if (transfer->body->size() + n > transfer->maxBytes) {
    transfer->tooLarge = true;
    return 0;  // aborts the transfer with CURLE_WRITE_ERROR
  }
  transfer->body->insert(transfer->body->end(), data, data + n);
  return n;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

struct WebRequest::Shared {
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  CURLM* multi = nullptr;  // set while the worker's transfer runs
};

WebRequest::Limits WebRequest::DefaultLimits() {
  return gDefaultLimits;
}
void WebRequest::SetDefaultLimits(Limits limits) {
  gDefaultLimits = limits;
}

std::string WebRequest::CheckUrl(std::string_view url) {
  if (url.empty()) return "the address is empty";
  if (url.size() > kMaxUrlLength)
    return "the address is longer than " + std::to_string(kMaxUrlLength) + " characters";
  const std::string lower = Lower(url.substr(0, 8));
  if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0)
    return "only http and https addresses are downloaded";
  for (unsigned char c : url)
    if (c <= ' ' || c >= 0x7F) return "the address holds a blank or a character outside printable ASCII";
  return {};
}

namespace {

WebRequest::Response Download(const std::string& url, const WebRequest::Limits& limits,
                              const std::atomic<bool>& cancelled,
                              const std::function<void(CURLM*)>& publishMulti) {
  WebRequest::Response response;
  if (std::string why = WebRequest::CheckUrl(url); !why.empty()) {
    response.error = "Cannot download '" + url + "': " + why;
    return response;
  }
  InitCurlOnce();
  CURL* easy = curl_easy_init();
  CURLM* multi = curl_multi_init();
  if (!easy || !multi) {
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    response.error = "Cannot download '" + url + "': the web client could not start";
    return response;
  }
  Transfer transfer{&response.body, limits.maxBytes};
  char errorText[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // CheckUrl sees the first address alone; this holds redirect targets to the same schemes.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, limits.maxRedirects);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  // Keeps libcurl from using signals for time-outs, which would disturb a program with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "RingGuard/1.0");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  curl_multi_add_handle(multi, easy);
  // Published once the handle is ready. A cancel before this finds no handle to wake, but the loop
  // tests the flag before its first step.
  publishMulti(multi);

  CURLcode result = CURLE_OK;
  bool finished = false;
  while (!cancelled.load()) {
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
    // Returns early on socket activity or curl_multi_wakeup. A wake-up sent just before the call
    // still counts, so a cancel does not wait out the second.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }

  // Withdrawn before the clean-up: taking the mutex waits for a destructor that is just waking the
  // handle.
  publishMulti(nullptr);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  response.status = status;
  curl_multi_remove_handle(multi, easy);
  curl_easy_cleanup(easy);
  curl_multi_cleanup(multi);

  const std::string prefix = "Cannot download '" + url + "': ";
  // The order matters: a cancelled transfer may still have result CURLE_OK, and a body cut off by
  // WriteBody reports a plain write error. An HTTP 404 ends as CURLE_OK, so the status is tested
  // last.
  if (cancelled.load()) {
    response.error = prefix + "cancelled";
  } else if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
    response.error = prefix + "the body is larger than " + std::to_string(limits.maxBytes) + " bytes";
  } else if (result == CURLE_TOO_MANY_REDIRECTS) {
    response.error = prefix + "more than " + std::to_string(limits.maxRedirects) + " redirects";
  } else if (result == CURLE_OPERATION_TIMEDOUT) {
    response.error = prefix + "timed out (" + (errorText[0] ? errorText : curl_easy_strerror(result)) + ")";
  } else if (result != CURLE_OK || !finished) {
    response.error = prefix + (errorText[0] ? errorText : curl_easy_strerror(result));
  } else if (status >= 400) {
    response.error = prefix + "the server answered HTTP " + std::to_string(status);
  }
  if (!response.error.empty()) response.body.clear();
  return response;
}

}  // namespace

WebRequest::WebRequest(std::string url, platform::MainLoop& loop, Done done, AfterTransfer afterTransfer,
                       Limits limits)
    : shared_(std::make_shared<Shared>()) {
  // The loop is captured by reference, so it must outlive the worker, which the destructor joins.
  worker_ = std::thread([shared = shared_, url = std::move(url), &loop, done = std::move(done),
                         afterTransfer = std::move(afterTransfer), limits]() mutable {
    auto publish = [&shared](CURLM* multi) {
      std::lock_guard<std::mutex> guard(shared->mutex);
      shared->multi = multi;
    };
    Response response = Download(url, limits, shared->cancelled, publish);
    if (shared->cancelled.load()) return;
    // Runs for failed transfers too, so the step has to look at response.error. An exception
    // leaving a thread would end the program, hence the catch.
    if (afterTransfer) {
      try {
        afterTransfer(response);
      } catch (const std::exception& e) {
        response.error = "Cannot use the download of '" + url + "': " + e.what();
      }
    }
    if (shared->cancelled.load()) return;
    // The closure holds the shared state, so a request destroyed before the Pump is seen as cancelled.
    loop.Post([shared, done = std::move(done), response = std::move(response)]() mutable {
      if (!shared->cancelled.load()) done(std::move(response));
    });
  });
}

WebRequest::~WebRequest() {
  shared_->cancelled.store(true);
  {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    if (shared_->multi) curl_multi_wakeup(shared_->multi);
  }
  // Blocks until the worker returns, which includes waiting for a step that is already running.
  if (worker_.joinable()) worker_.join();
}

}  // namespace rg
