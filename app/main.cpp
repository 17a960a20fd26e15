// Entry point of `ringguard` on the desktop: parse the command line, check that a window has a
// display, find the installed data beside the executable, then run the app.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/DesktopWindow.h"
#include "app/GameData.h"
#include "app/Options.h"
#include "engine/Debug.h"
#include "engine/PrintableText.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

/// Keeps the heap as small as what is alive. Frame-sized buffers (layers, the music, pictures) are
/// mapped on their own and go back to the system when freed: glibc's default raises its mapping
/// threshold to the size of the first such buffer freed, after which every later one is carved from the
/// heap and its pages stay resident for good. The few worker threads (downloads, the music) share the
/// main arena instead of each keeping an arena of its own; the frame allocates nothing, so they do not
/// contend with it.
void KeepHeapSmall() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  KeepHeapSmall();
  std::vector<std::string> args(argv + 1, argv + argc);
  app::Options options;
  std::string error;
  if (!app::ParseOptions(args, options, error)) {
    std::fprintf(stderr, "ringguard: %s\nTry 'ringguard --help' for the list of options.\n",
                 engine::PrintableText(error).c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(app::UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts(app::VersionText().c_str());
    return 0;
  }
  // A window needs a display; without one the player is told at once, before anything is touched.
  if (options.mode == app::Mode::Window) {
    if (std::optional<std::string> message = app::NoDisplayMessage()) {
      std::fprintf(stderr, "%s\n", engine::PrintableText(*message).c_str());
      return 1;
    }
  }
  app::AppHooks hooks{.rememberWindowPlacement = true};
  // Found from the executable, so that a game unpacked under any root finds its own data.
  const std::filesystem::path executable = app::ExecutablePath();
  if (std::optional<std::filesystem::path> data = app::FindGameData(executable)) {
    hooks.windowIcon = app::WindowIconFile(*data).string();
  } else {
    std::string looked;
    for (const std::filesystem::path& dir : app::GameDataCandidates(executable))
      looked += (looked.empty() ? "" : " and ") + dir.string();
    engine::Debug::LogWarning("The game's data is not installed beside " + executable.string() +
                              " (looked in " + (looked.empty() ? std::string("no folder") : looked) +
                              "); the window has no icon");
  }
  return app::RunApp(options, hooks);
}
