#pragma once
// What the desktop app does around its window: refusing a windowed start where there is no display,
// and remembering where the window was between runs.
//
// The placement lives in the player's preference store, under keys of the desktop's own
// ("desktop.window.x", "desktop.window.y", "desktop.window.width", "desktop.window.height"): none of
// the game's keys has a dot, so they cannot meet.
#include <functional>
#include <optional>
#include <string>

#include "backends/sdl/WindowPlacement.h"

namespace app {

/// Reads an environment variable; nullptr when unset.
using EnvironmentReader = std::function<const char*(const char*)>;

/// The one-line message for a windowed start with no display to show it on (neither DISPLAY nor
/// WAYLAND_DISPLAY set, and no SDL_VIDEODRIVER chosen by hand); nothing when there may be one.
std::optional<std::string> NoDisplayMessage(const EnvironmentReader& env);
std::optional<std::string> NoDisplayMessage();

/// The placement stored by the last windowed run; nothing when none was, or it is incomplete.
std::optional<backends::sdl::WindowPlacement> LoadWindowPlacement();
void SaveWindowPlacement(const backends::sdl::WindowPlacement& placement);

}  // namespace app
