#pragma once
/// The web page around the game: what the page's script (web/shell.html) offers the game and what the
/// game offers the page. Only the web build has these.
///
/// Before main runs, the page has taken the store's tab lock (Web Locks) and read the store from
/// IndexedDB into kStoreDirectory (IDBFS); a tab that does not get the lock shows that the game is open
/// in another tab and never runs main.
#include <functional>
#include <string>
#include <utility>

namespace platform::web {

/// Where the page's persistent file system is mounted: the run's data directory.
inline constexpr const char* kStoreDirectory = "/data";

/// The page address's query string without the "?" ("seed=3&autoplay=1").
std::string QueryString();

/// Shows a message in the page instead of the game (the game does not start or has stopped) and
/// gives up the store's tab lock.
void ShowMessage(const std::string& title, const std::string& text);

/// The page's drawing area in CSS pixels, its device pixel ratio and the safe-area insets (CSS pixels:
/// top, right, bottom, left) from the browser's env(safe-area-inset-*).
struct Viewport {
  int width = 0, height = 0;
  double pixelRatio = 1;
  double insetTop = 0, insetRight = 0, insetBottom = 0, insetLeft = 0;
};
Viewport CurrentViewport();

/// Opens the link in a new tab with no access back to this page (noopener).
bool OpenLink(const std::string& url);

/// window.ringguard.state() returns provider() from now on.
void SetStateProvider(std::function<std::string()> provider);
/// Resolves window.ringguard.ready (after the first frame is drawn).
void SignalReady();
/// Writes the store to IndexedDB when one of its files changed since the last time; called after
/// every frame, so that every write is persistent within a frame.
void SyncStoreIfChanged();
/// The page's window.ringguard / its own handlers call interrupt() when the page is hidden, loses the
/// focus or is turned; an empty function stops that.
void SetInterruption(std::function<void()> interrupt);
/// The page's observers of the safe-area insets call reread() when they change without a resize; an
/// empty function stops that.
void SetSafeAreaChange(std::function<void()> reread);
/// Holds the page's screen wake lock while `awake` (asked again when the page is shown again); a page
/// that cannot have one says so once in the console.
void KeepScreenAwake(bool awake);
/// The game has ended (it quit): shows so in the page.
void Ended(int exitCode);

}  // namespace platform::web
