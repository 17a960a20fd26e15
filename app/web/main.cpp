// Entry point of the page: the flags come from the address's query string (?seed=3&autoplay=1) and
// go through the command line's own parser, so a bad one gets the command line's own message, shown
// in the page; the game then does not start. With ?headless=1 the page plays as the desktop's
// --headless does (its screen size, a fixed frame time, nothing drawn, frames as fast as they run), so
// a seeded autoplay there ends where the desktop's ends.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/App.h"
#include "app/Options.h"
#include "app/QueryFlags.h"
#include "platform/web/Page.h"
#include "platform/web/TextInput.h"

namespace {

namespace web = platform::web;

/// The browser's safe-area insets as the game's safe area, in the canvas's pixels with the origin at the
/// lower-left corner; empty when there are none (or they leave nothing).
std::vector<float> SafeAreaOf(const web::Viewport& view) {
  const double r = view.pixelRatio;
  const double w = view.width * r, h = view.height * r;
  const double left = view.insetLeft * r, right = view.insetRight * r;
  const double top = view.insetTop * r, bottom = view.insetBottom * r;
  if (!(left + right < w && top + bottom < h && (left > 0 || right > 0 || top > 0 || bottom > 0))) return {};
  return {static_cast<float>(left), static_cast<float>(bottom), static_cast<float>(w - left - right),
          static_cast<float>(h - top - bottom)};
}

}  // namespace

int main() {
  // The page's console and its messages are no terminal: plain log lines, without colour codes.
  setenv("NO_COLOR", "1", 1);
  std::vector<std::string> args, ignored;
  std::string error;
  app::Options options;
  if (!app::QueryToArguments(web::QueryString(), args, error, &ignored) ||
      !app::ParseOptions(args, options, error)) {
    web::ShowMessage("This address asks for something the game does not understand", "ringguard: " + error);
    return 2;
  }
  // A shared link's own parameters (utm_source, fbclid ...) are no flags of the game.
  for (const std::string& name : ignored)
    std::printf("ringguard: ignoring the address's parameter '%s' (no such option)\n", name.c_str());
  const bool headless = options.mode == app::Mode::Headless;
  if (!headless) options.mode = app::Mode::Window;
  options.dataDir = web::kStoreDirectory;
  const web::Viewport view = web::CurrentViewport();
  if (!headless) {
    options.width = view.width;
    options.height = view.height;
  }
  const bool safeAreaGiven = options.safeArea.has_value() || headless;
  if (!safeAreaGiven)
    if (std::vector<float> area = SafeAreaOf(view); !area.empty()) options.safeArea = std::move(area);

  app::AppHooks hooks;
  hooks.hostPacesFrames = true;
  if (!headless) {  // a headless page has the desktop's headless screen, whatever the viewport
    hooks.screenWidth = static_cast<int>(view.width * view.pixelRatio);
    hooks.screenHeight = static_cast<int>(view.height * view.pixelRatio);
  }
  // A rotated phone: its insets move with the notch, so the safe area is read again (unless the address
  // gave one); with none left, the whole screen.
  if (!safeAreaGiven)
    hooks.safeAreaAfterResize = [](int width, int height) {
      std::vector<float> area = SafeAreaOf(web::CurrentViewport());
      if (area.empty()) area = {0, 0, static_cast<float>(width), static_cast<float>(height)};
      return area;
    };
  // Insets that change without a resize (a phone turned from one side to the other, a bar shown or
  // hidden): the page's observers say so, and the safe area is read again.
  if (!safeAreaGiven)
    hooks.safeAreaChanges = [](std::function<void()> reread) { web::SetSafeAreaChange(std::move(reread)); };
  hooks.linkLauncher = [](const std::vector<std::string>& argv) {
    return argv.size() > 1 && web::OpenLink(argv.back());
  };
  hooks.stateProvider = [](std::function<std::string()> state) { web::SetStateProvider(std::move(state)); };
  web::InstallTextInput();  // the text fields edit in the page's own input, which brings up a phone's
                            // keyboard
  hooks.interruptions = [](std::function<void()> interrupt) { web::SetInterruption(std::move(interrupt)); };
  hooks.keepScreenAwake = [](bool awake) { web::KeepScreenAwake(awake); };
  hooks.firstFrame = [] { web::SignalReady(); };
  hooks.afterFrame = [] { web::SyncStoreIfChanged(); };
  hooks.finished = [](int code) {
    web::SyncStoreIfChanged();
    web::Ended(code);
  };
  int code = 0;
  try {
    code = app::RunApp(options, hooks);
  } catch (const std::exception& e) {
    web::ShowMessage("The game could not start", e.what());
    return 1;
  }
  if (code != 0) {
    web::ShowMessage("The game could not start", "");
    return code;
  }
  return 0;
}
