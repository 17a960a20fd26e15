#include "platform/web/Page.h"

#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "platform/Services.h"
#include "platform/net/Downloader.h"

namespace platform::web {

namespace {

std::function<std::string()>& StateProvider() {
  static std::function<std::string()> provider;
  return provider;
}

std::function<void()>& Interruption() {
  static std::function<void()> interrupt;
  return interrupt;
}

std::function<void()>& SafeAreaChange() {
  static std::function<void()> reread;
  return reread;
}

// clang-format off
EM_JS(char*, rg_page_query, (), {
  const q = location.search;
  return allocateUTF8(q.startsWith("?") ? q.substring(1) : q);
});
EM_JS(void, rg_page_message, (const char* title, const char* text), {
  RingGuardPage.showMessage(UTF8ToString(title), UTF8ToString(text));
});
EM_JS(void, rg_page_viewport, (double* out), {
  const v = RingGuardPage.viewport();
  const values = [v.width, v.height, v.pixelRatio, v.top, v.right, v.bottom, v.left];
  for (let i = 0; i < values.length; ++i) HEAPF64[(out >> 3) + i] = values[i];
});
EM_JS(int, rg_page_open, (const char* url), {
  return RingGuardPage.openLink(UTF8ToString(url)) ? 1 : 0;
});
EM_JS(void, rg_page_ready, (), {
  RingGuardPage.ready();
});
EM_JS(void, rg_page_sync, (const char* dir), {
  RingGuardPage.syncStoreIfChanged(UTF8ToString(dir));
});
EM_JS(void, rg_page_download_done, (int token, const char* error, int status, int bytes), {
  RingGuardPage.downloadDone(token, UTF8ToString(error), status, bytes);
});
EM_JS(void, rg_page_keep_awake, (int awake), {
  RingGuardPage.keepAwake(awake !== 0);
});
EM_JS(void, rg_page_ended, (int code), {
  RingGuardPage.ended(code);
});
// clang-format on

}  // namespace

std::string QueryString() {
  char* text = rg_page_query();
  std::string out = text ? text : "";
  // allocateUTF8 took the text from the C heap, so it is released here, after the copy.
  std::free(text);
  return out;
}

void ShowMessage(const std::string& title, const std::string& text) {
  rg_page_message(title.c_str(), text.c_str());
}

Viewport CurrentViewport() {
  double v[7] = {0, 0, 1, 0, 0, 0, 0};
  rg_page_viewport(v);
  Viewport out;
  // The cast drops fractions: 390.6 becomes 390.
  out.width = static_cast<int>(v[0]);
  out.height = static_cast<int>(v[1]);
  // Zero, a negative ratio and NaN all fail the comparison and become 1.
  out.pixelRatio = v[2] > 0 ? v[2] : 1;
  out.insetTop = v[3];
  out.insetRight = v[4];
  out.insetBottom = v[5];
  out.insetLeft = v[6];
  return out;
}

bool OpenLink(const std::string& url) {
  return rg_page_open(url.c_str()) != 0;
}

void SetStateProvider(std::function<std::string()> provider) {
  StateProvider() = std::move(provider);
}

void SignalReady() {
  rg_page_ready();
}

void SyncStoreIfChanged() {
  rg_page_sync(kStoreDirectory);
}

void SetInterruption(std::function<void()> interrupt) {
  Interruption() = std::move(interrupt);
}

void SetSafeAreaChange(std::function<void()> reread) {
  SafeAreaChange() = std::move(reread);
}

void KeepScreenAwake(bool awake) {
  rg_page_keep_awake(awake ? 1 : 0);
}

void Ended(int exitCode) {
  rg_page_ended(exitCode);
}

}  // namespace platform::web

// The page's window.ringguard.state() calls this; the text stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ringguard_state() {
  static std::string text;
  const auto& provider = platform::web::StateProvider();
  text = provider ? provider() : std::string("null");
  return text.c_str();
}

// The page was hidden, lost the focus or turned (its own handlers call this): the game hears of it before
// its next frame.
extern "C" EMSCRIPTEN_KEEPALIVE void ringguard_interrupted() {
  if (const auto& interrupt = platform::web::Interruption()) interrupt();
}

// The page's safe-area insets changed without a resize (its observers call this).
extern "C" EMSCRIPTEN_KEEPALIVE void ringguard_safe_area_changed() {
  if (const auto& reread = platform::web::SafeAreaChange()) reread();
}

// window.ringguard.download(url): the run's own downloader fetches the address with the game's limits;
// the page hears the outcome (the failure's message, the status, the body's size) once the game's
// main loop has delivered it, as a download of the game is delivered.
extern "C" EMSCRIPTEN_KEEPALIVE void ringguard_download(int token, const char* url) {
  static std::map<int, std::unique_ptr<platform::DownloadRequest>> requests;
  platform::Downloader* downloader = platform::CurrentServices().downloader;
  if (!downloader) {
    // This answer reaches the page before ringguard_download returns, unlike a delivered download.
    platform::web::rg_page_download_done(token, "no downloader is running", 0, 0);
    return;
  }
  // The map owns the request until its callback runs; reusing a pending token destroys the earlier
  // request.
  requests[token] = downloader->Get(url ? url : "", [token](platform::Download d) {
    platform::web::rg_page_download_done(token, d.message.c_str(), static_cast<int>(d.status),
                                         static_cast<int>(d.body.size()));
    // This destroys the request from within its own callback, so it stays the last statement.
    requests.erase(token);
  });
}
