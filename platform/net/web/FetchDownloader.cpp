// The browser's downloader: the page's fetch does the transfer (TLS, the connection, redirects), with
// the contract of Downloader.h: http and https only (also where a redirect lands), a total time-out
// (the browser has no separate connect time-out), a body of at most maxBytes (refused from the
// Content-Length when given, else cut off as it arrives), HTTP 400 and above an error, and the same
// failure texts as the desktop's. The browser follows redirects itself and does not count them.
// Everything runs on the main thread: the answer arrives from the page's event loop, runs the
// after-transfer step and is posted to the main loop, so `done` never runs inside Get.
#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/MainLoop.h"
#include "platform/net/Downloader.h"

namespace platform {

namespace {

// clang-format off
EM_JS(void, rg_fetch_start, (int id, const char* url, double maxBytes, double timeoutMs, const char* method,
                             const char* headerLines, const char* body, int send), {
  if (typeof RingGuardFetches === "undefined") globalThis.RingGuardFetches = {};
  const address = UTF8ToString(url);
  const headers = {};
  for (const line of UTF8ToString(headerLines).split("\n")) {
    const colon = line.indexOf(":");
    if (colon > 0) headers[line.slice(0, colon)] = line.slice(colon + 1);
  }
  const options = { redirect: send ? "manual" : "follow", credentials: "omit", cache: "no-store",
                    method: UTF8ToString(method), headers: headers };
  const text = UTF8ToString(body);
  if (send && options.method !== "GET") options.body = text;
  let retryAfter = -1;
  const controller = new AbortController();
  const state = { controller: controller, cancelled: false, timedOut: false };
  RingGuardFetches[id] = state;
  const timer = setTimeout(() => { state.timedOut = true; controller.abort(); }, timeoutMs);
  const finish = (status, bytes, kind, text) => {
    clearTimeout(timer);
    delete RingGuardFetches[id];
    if (state.cancelled) return;
    const length = bytes ? bytes.length : 0;
    const data = length ? _malloc(length) : 0;
    if (length) HEAPU8.set(bytes, data);
    _rg_fetch_done(id, status, data, length, kind, allocateUTF8(text || ""), retryAfter);
  };
  (async () => {
    let status = 0;
    try {
      options.signal = controller.signal;
      const response = await fetch(address, options);
      status = response.status;
      const wait = (response.headers.get("Retry-After") || "").trim();
      if (/^[0-9]{1,9}$/.test(wait)) retryAfter = Number(wait);
      const landed = (response.url || address).toLowerCase();
      if (!landed.startsWith("http:") && !landed.startsWith("https:"))
        return finish(status, null, 1, "a redirect led outside http and https");
      const declared = Number(response.headers.get("Content-Length"));
      if (declared > maxBytes) { controller.abort(); return finish(status, null, 4, ""); }
      const chunks = [];
      let total = 0;
      if (response.body && response.body.getReader) {
        const reader = response.body.getReader();
        for (;;) {
          const part = await reader.read();
          if (part.done) break;
          total += part.value.length;
          if (total > maxBytes) { controller.abort(); return finish(status, null, 4, ""); }
          chunks.push(part.value);
        }
      } else {
        const whole = new Uint8Array(await response.arrayBuffer());
        if (whole.length > maxBytes) return finish(status, null, 4, "");
        chunks.push(whole);
        total = whole.length;
      }
      const body = new Uint8Array(total);
      let at = 0;
      for (const c of chunks) { body.set(c, at); at += c.length; }
      finish(status, body, 0, "");
    } catch (e) {
      if (state.timedOut) return finish(status, null, 3, "after " + timeoutMs + " ms");
      finish(status, null, 2, String((e && e.message) || e));
    }
  })();
});
EM_JS(void, rg_fetch_cancel, (int id), {
  if (typeof RingGuardFetches === "undefined") return;
  const state = RingGuardFetches[id];
  if (!state) return;
  state.cancelled = true;
  state.controller.abort();
  delete RingGuardFetches[id];
});
// clang-format on

// One request's answer, kept by id until the page reports it.
struct Pending {
  std::string url;
  Downloader::Done done;
  Downloader::AfterTransfer afterTransfer;
  MainLoop* loop = nullptr;
  const DownloadLimits* limits = nullptr;
  bool send = false;  // a Send: an error's body is kept
  std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
};

std::map<int, Pending>& Requests() {
  static std::map<int, Pending> requests;
  return requests;
}

class FetchRequest final : public DownloadRequest {
 public:
  FetchRequest(int id, std::shared_ptr<bool> cancelled) : id_(id), cancelled_(std::move(cancelled)) {}
  ~FetchRequest() override {
    *cancelled_ = true;
    if (Requests().erase(id_) > 0) rg_fetch_cancel(id_);
  }

 private:
  int id_;
  std::shared_ptr<bool> cancelled_;
};

void Answer(MainLoop& loop, std::shared_ptr<bool> cancelled, Downloader::Done done, Download download) {
  loop.Post(
      [cancelled = std::move(cancelled), done = std::move(done), download = std::move(download)]() mutable {
        if (!*cancelled) done(std::move(download));
      });
}

class FetchDownloader final : public Downloader {
 public:
  FetchDownloader(MainLoop& loop, DownloadLimits limits) : loop_(loop), limits_(limits) {}

  std::unique_ptr<DownloadRequest> Get(std::string url, Done done, AfterTransfer afterTransfer) override {
    return Start(HttpRequest{.url = std::move(url)}, false, std::move(done), std::move(afterTransfer));
  }
  std::unique_ptr<DownloadRequest> Send(HttpRequest request, Done done) override {
    return Start(std::move(request), true, std::move(done), {});
  }
  const DownloadLimits& Limits() const override { return limits_; }

 private:
  std::unique_ptr<DownloadRequest> Start(HttpRequest http, bool send, Done done,
                                         AfterTransfer afterTransfer) {
    static int nextId = 0;
    const int id = ++nextId;
    Pending pending{http.url, std::move(done), std::move(afterTransfer), &loop_, &limits_, send};
    auto request = std::make_unique<FetchRequest>(id, pending.cancelled);
    if (std::string why = CheckHttpRequest(http, limits_); !why.empty()) {
      // Refused at once, answered through the main loop like any other failure.
      Download failed;
      failed.error = DownloadError::BadAddress;
      failed.message = DownloadFailureText(http.url, DownloadError::BadAddress, limits_, why);
      Answer(loop_, pending.cancelled, std::move(pending.done), std::move(failed));
      return request;
    }
    std::string headerLines;
    for (const auto& [name, value] : http.headers) headerLines += name + ":" + value + "\n";
    Requests().emplace(id, std::move(pending));
    rg_fetch_start(id, http.url.c_str(), static_cast<double>(limits_.maxBytes),
                   static_cast<double>(limits_.totalTimeoutMs), http.method.c_str(), headerLines.c_str(),
                   http.body.c_str(), send ? 1 : 0);
    return request;
  }

  MainLoop& loop_;
  DownloadLimits limits_;
};

}  // namespace

std::unique_ptr<Downloader> MakePlatformDownloader(MainLoop& loop, DownloadLimits limits) {
  return std::make_unique<FetchDownloader>(loop, limits);
}

}  // namespace platform

// The page's fetch has ended. kind: 0 done, 1 bad address, 2 unreachable, 3 timed out, 4 too large.
extern "C" EMSCRIPTEN_KEEPALIVE void rg_fetch_done(int id, int status, std::uint8_t* data, int length,
                                                   int kind, char* text, double retryAfter) {
  using namespace platform;
  const std::string detail = text ? text : "";
  std::free(text);
  auto it = Requests().find(id);
  if (it == Requests().end()) {
    std::free(data);
    return;
  }
  Pending pending = std::move(it->second);
  Requests().erase(it);
  Download download;
  download.status = status;
  download.retryAfter = retryAfter;
  if (data && length > 0) download.body.assign(data, data + length);
  std::free(data);
  static constexpr DownloadError kKinds[] = {DownloadError::None, DownloadError::BadAddress,
                                             DownloadError::Unreachable, DownloadError::TimedOut,
                                             DownloadError::TooLarge};
  download.error = kind >= 0 && kind < 5 ? kKinds[kind] : DownloadError::Unreachable;
  if (download.error == DownloadError::None && status >= 400) download.error = DownloadError::HttpStatus;
  if (!download.ok()) {
    const std::string why = download.error == DownloadError::HttpStatus ? std::to_string(status) : detail;
    download.message = DownloadFailureText(pending.url, download.error, *pending.limits, why);
    if (!(pending.send && download.error == DownloadError::HttpStatus)) download.body.clear();
  }
  if (pending.afterTransfer) {
    // The step runs here, on the main loop, so nothing can cancel the request while it runs.
    static const std::atomic<bool> kRunsToItsEnd{false};
    try {
      pending.afterTransfer(download, kRunsToItsEnd);
    } catch (const std::exception& e) {
      download.error = DownloadError::Unreachable;
      download.message = "Cannot use the download of '" + pending.url + "': " + e.what();
      download.body.clear();
    }
  }
  Answer(*pending.loop, pending.cancelled, std::move(pending.done), std::move(download));
}
