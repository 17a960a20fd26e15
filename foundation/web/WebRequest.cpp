// WebRequest in the browser: the transfer is the page's fetch (the browser does TLS, redirects and the
// connection), with the desktop's limits and error texts: http and https only, a total time-out, a
// body of at most maxBytes (refused from the Content-Length when given, else cut off as it arrives),
// HTTP 400 and above an error. The browser follows redirects itself and does not count them.
// Everything runs on the main thread: the answer arrives from the page's event loop, runs the
// after-transfer step and is posted to the main loop, as on the desktop.
#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <stdexcept>

#include "foundation/WebRequest.h"
#include "platform/MainLoop.h"

namespace rg {

namespace {

// Sends one browser fetch per object and matches the page's answer to it by number. The
// constructor files a FetchState in Pending and starts the script, which gathers the body and
// calls rg_fetch_done; that takes the entry out, builds the Response, runs the step and posts the
// result. An entry in Pending means the page still owes an answer, and the destructor aborts the
// fetch if it finds one. Once the entry is gone, the cancelled flag stops a result already posted.
constexpr std::size_t kMaxUrlLength = 8192;

WebRequest::Limits gDefaultLimits;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// clang-format off
EM_JS(void, rg_fetch_start, (int id, const char* url, double maxBytes, double timeoutMs), {
  const address = UTF8ToString(url);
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
    const message = allocateUTF8(text || "");
    _rg_fetch_done(id, status, data, length, kind, message);
  };
  (async () => {
    let status = 0;
    try {
      const response = await fetch(address, { redirect: "follow", signal: controller.signal,
                                              credentials: "omit", cache: "no-store" });
      // Stored in a variable from outside the try, so a failure partway through the body still
      // reports it.
      status = response.status;
      const landed = (response.url || address).toLowerCase();
      if (!landed.startsWith("http:") && !landed.startsWith("https:"))
        return finish(status, null, 4, "redirected outside http and https");
      // Without the header, get gives null and Number(null) is 0; a malformed value gives NaN.
      // Neither exceeds maxBytes, so the size check on the received bytes decides.
      const declared = Number(response.headers.get("Content-Length"));
      if (declared > maxBytes) { controller.abort(); return finish(status, null, 1, ""); }
      const chunks = [];
      let total = 0;
      if (response.body && response.body.getReader) {
        const reader = response.body.getReader();
        for (;;) {
          const part = await reader.read();
          if (part.done) break;
          total += part.value.length;
          // Tested before the chunk is kept: with maxBytes 100 and 90 read, a 16-byte chunk makes
          // 106 and stops the transfer.
          if (total > maxBytes) { controller.abort(); return finish(status, null, 1, ""); }
          chunks.push(part.value);
        }
      } else {
        const whole = new Uint8Array(await response.arrayBuffer());
        if (whole.length > maxBytes) return finish(status, null, 1, "");
        chunks.push(whole);
        total = whole.length;
      }
      const body = new Uint8Array(total);
      let at = 0;
      for (const c of chunks) { body.set(c, at); at += c.length; }
      finish(status, body, 0, "");
    } catch (e) {
      // An abort by the timer also arrives as an exception; the flag separates it from a network
      // failure.
      if (state.timedOut) return finish(status, null, 2, "");
      finish(status, null, 3, String(e && e.message || e));
    }
  })();
});
// Marked before the abort, so the rejected fetch finds cancelled set, and finish clears the timer
// without calling back. An unknown id means there is no running fetch to stop.
EM_JS(void, rg_fetch_cancel, (int id), {
  const state = RingGuardFetches[id];
  if (!state) return;
  state.cancelled = true;
  state.controller.abort();
  delete RingGuardFetches[id];
});
EM_JS(void, rg_fetch_init, (), {
  if (typeof RingGuardFetches === "undefined") globalThis.RingGuardFetches = {};
});
// clang-format on

}  // namespace

// What one request's answer needs; the request's own Shared holds it.
struct FetchState {
  int id = 0;
  std::string url;
  WebRequest::Limits limits;
  // Not owned; it must live as long as the request.
  platform::MainLoop* loop = nullptr;
  WebRequest::Done done;
  WebRequest::AfterTransfer afterTransfer;
  bool cancelled = false;
};

std::map<int, std::shared_ptr<FetchState>>& Pending() {
  static std::map<int, std::shared_ptr<FetchState>> pending;
  return pending;
}

// Wraps a type declared outside the class because rg_fetch_done, a free function, cannot name the
// private Shared.
struct WebRequest::Shared {
  std::shared_ptr<FetchState> state = std::make_shared<FetchState>();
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

WebRequest::WebRequest(std::string url, platform::MainLoop& loop, Done done, AfterTransfer afterTransfer,
                       Limits limits)
    : shared_(std::make_shared<Shared>()) {
  static int nextId = 0;
  std::shared_ptr<FetchState> state = shared_->state;
  state->id = ++nextId;
  state->url = std::move(url);
  state->limits = limits;
  state->loop = &loop;
  state->done = std::move(done);
  state->afterTransfer = std::move(afterTransfer);
  // A refused address does not enter Pending, so the destructor has no fetch to abort.
  if (std::string why = CheckUrl(state->url); !why.empty()) {
    // Refused at once, answered through the main loop like any other failure.
    Response response;
    response.error = "Cannot download '" + state->url + "': " + why;
    loop.Post([shared = state, response = std::move(response)]() mutable {
      if (!shared->cancelled) shared->done(std::move(response));
    });
    return;
  }
  rg_fetch_init();
  // Filed before the start, as rg_fetch_done drops an answer whose id it does not find.
  Pending()[state->id] = state;
  // The limits cross to the script as doubles, exact for whole numbers up to 2^53. The connect
  // time-out and the redirect limit are not passed, as fetch has no setting for them.
  rg_fetch_start(state->id, state->url.c_str(), static_cast<double>(limits.maxBytes),
                 static_cast<double>(limits.totalTimeoutMs));
}

WebRequest::~WebRequest() {
  shared_->state->cancelled = true;
  // If nothing is erased, the request was answered or refused already, and the flag alone stops
  // the posted result.
  if (Pending().erase(shared_->state->id) > 0) rg_fetch_cancel(shared_->state->id);
}

}  // namespace rg

// The page's fetch ends: kind 0 done, 1 too large, 2 timed out, 3 network failure, 4 refused address.
extern "C" EMSCRIPTEN_KEEPALIVE void rg_fetch_done(int id, int status, std::uint8_t* data, int length,
                                                   int kind, char* text) {
  using rg::WebRequest;
  auto it = rg::Pending().find(id);
  std::string message = text ? text : "";
  // The script allocated text and data with malloc and hands them over, so both are freed on the
  // path for an unknown id too.
  std::free(text);
  if (it == rg::Pending().end()) {
    std::free(data);
    return;
  }
  // This local share keeps the state alive even if the step destroys the request.
  std::shared_ptr<rg::FetchState> shared = it->second;
  rg::Pending().erase(it);
  WebRequest::Response response;
  response.status = status;
  if (data && length > 0) response.body.assign(data, data + length);
  std::free(data);
  const std::string prefix = "Cannot download '" + shared->url + "': ";
  // The kind goes before the status, since a body over the limit can come with status 200. Kind 0
  // includes HTTP errors, because fetch does not reject for them; the last branch catches those.
  if (kind == 1) {
    response.error = prefix + "the body is larger than " + std::to_string(shared->limits.maxBytes) + " bytes";
  } else if (kind == 2) {
    response.error = prefix + "timed out (after " + std::to_string(shared->limits.totalTimeoutMs) + " ms)";
  } else if (kind == 3) {
    response.error = prefix + (message.empty() ? "the network request failed" : message);
  } else if (kind == 4) {
    response.error = prefix + message;
  } else if (status >= 400) {
    response.error = prefix + "the server answered HTTP " + std::to_string(status);
  }
  if (!response.error.empty()) response.body.clear();
  // Runs for failed answers as well, so the step has to look at response.error.
  if (shared->afterTransfer) {
    try {
      shared->afterTransfer(response);
    } catch (const std::exception& e) {
      response.error = "Cannot use the download of '" + shared->url + "': " + e.what();
    }
  }
  // Posted although this is the main thread already, so that done runs from the main loop and not
  // inside the page's callback.
  shared->loop->Post([shared, response = std::move(response)]() mutable {
    if (!shared->cancelled) shared->done(std::move(response));
  });
}
