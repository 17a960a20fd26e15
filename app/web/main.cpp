// Entry point of the page: the flags come from the address's query string (?seed=3&autoplay=1) and
// go through the command line's own parser, so a bad one gets the command line's own message, shown
// in the page; the game then does not start.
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

namespace {

namespace web = platform::web;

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
  options.mode = app::Mode::Window;
  options.dataDir = web::kStoreDirectory;
  const web::Viewport view = web::CurrentViewport();
  options.width = view.width;
  options.height = view.height;
  if (!options.safeArea) {
    // The browser's safe-area insets, in the canvas's pixels, origin at the lower-left corner.
    const double r = view.pixelRatio;
    const double w = view.width * r, h = view.height * r;
    const double left = view.insetLeft * r, right = view.insetRight * r;
    const double top = view.insetTop * r, bottom = view.insetBottom * r;
    if (left + right < w && top + bottom < h && (left > 0 || right > 0 || top > 0 || bottom > 0))
      options.safeArea =
          std::vector<float>{static_cast<float>(left), static_cast<float>(bottom),
                             static_cast<float>(w - left - right), static_cast<float>(h - top - bottom)};
  }

  app::AppHooks hooks;
  hooks.hostPacesFrames = true;
  hooks.screenWidth = static_cast<int>(view.width * view.pixelRatio);
  hooks.screenHeight = static_cast<int>(view.height * view.pixelRatio);
  hooks.linkLauncher = [](const std::vector<std::string>& argv) {
    return argv.size() > 1 && web::OpenLink(argv.back());
  };
  hooks.stateProvider = [](std::function<std::string()> state) { web::SetStateProvider(std::move(state)); };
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
