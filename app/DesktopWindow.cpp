/*
 * Checks the environment for a display and keeps the window's rectangle between runs as four
 * separate integers in PlayerPrefs. Loading accepts the four only as a complete set, while saving
 * compares and writes them one by one.
 */
#include "app/DesktopWindow.h"

#include <cstdlib>

#include "platform/PlayerPrefs.h"

namespace app {

namespace {

constexpr const char* kX = "desktop.window.x";
constexpr const char* kY = "desktop.window.y";
constexpr const char* kWidth = "desktop.window.width";
constexpr const char* kHeight = "desktop.window.height";

// An empty variable counts as unset, so DISPLAY="" alone still leads to the message.
bool Set(const char* value) {
  return value != nullptr && value[0] != '\0';
}

}  // namespace

std::optional<std::string> NoDisplayMessage(const EnvironmentReader& env) {
  if (Set(env("DISPLAY")) || Set(env("WAYLAND_DISPLAY")) || Set(env("SDL_VIDEODRIVER"))) return std::nullopt;
  return "ringguard: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set); "
         "use --headless or --offscreen to run without one";
}

std::optional<std::string> NoDisplayMessage() {
  return NoDisplayMessage([](const char* name) { return std::getenv(name); });
}

std::optional<backends::sdl::WindowPlacement> LoadWindowPlacement() {
  using platform::PlayerPrefs;
  // Since the values are written separately, an interrupted first save can leave only some keys;
  // such a partial set is dropped whole.
  for (const char* key : {kX, kY, kWidth, kHeight})
    if (!PlayerPrefs::HasKey(key)) return std::nullopt;
  backends::sdl::WindowPlacement p{.x = PlayerPrefs::GetInt(kX),
                                   .y = PlayerPrefs::GetInt(kY),
                                   .width = PlayerPrefs::GetInt(kWidth),
                                   .height = PlayerPrefs::GetInt(kHeight)};
  // Only the size is checked: a negative x or y passes, a width of 0 does not.
  if (p.width < 1 || p.height < 1) return std::nullopt;
  return p;
}

void SaveWindowPlacement(const backends::sdl::WindowPlacement& placement) {
  using platform::PlayerPrefs;
  // Only what changed is written: every write is a transaction of its own.
  auto put = [](const char* key, int value) {
    // Without the key test, a first value equal to what GetInt gives for a missing key would never
    // be stored, and loading would keep finding the set incomplete.
    if (!PlayerPrefs::HasKey(key) || PlayerPrefs::GetInt(key) != value) PlayerPrefs::SetInt(key, value);
  };
  put(kX, placement.x);
  put(kY, placement.y);
  put(kWidth, placement.width);
  put(kHeight, placement.height);
}

}  // namespace app
