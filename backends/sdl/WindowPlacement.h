#pragma once
/// Where the game's window sits on the desktop, in window points: the position of its frame's top-left
/// corner (the client area's, less the window manager's borders, as SDL reports them) and the client
/// area's size, for a window that is neither full screen, maximised nor minimised. Given back to
/// SDL_CreateWindow, which has a window manager put the frame there, it opens the window where it was.
///
/// The app keeps the last placement between runs and gives it back at the next start; FitPlacement
/// then adapts it to the displays of that start (a monitor unplugged, a smaller resolution), so a
/// remembered window never opens out of reach or larger than the screen.
#include <optional>
#include <vector>

namespace backends::sdl {

struct WindowPlacement {
  int x = 0, y = 0;
  int width = 0, height = 0;

  bool operator==(const WindowPlacement&) const = default;
};

/// A rectangle of a display where windows may go (without panels and docks), in window points.
struct DisplayArea {
  int x = 0, y = 0, width = 0, height = 0;
};

/// The placement for this start: the size cut to the largest display (never below the minimum), the
/// position kept when a strip of the window's top edge, where its title bar is, lies on some display;
/// otherwise no position (the caller centres the window). Nothing at all when the placement is
/// unusable (a side below 1) or there are no displays.
struct FittedPlacement {
  int width = 0, height = 0;
  std::optional<int> x, y;  ///< both set or both empty
};
std::optional<FittedPlacement> FitPlacement(const WindowPlacement& placement,
                                            const std::vector<DisplayArea>& displays, int minWidth,
                                            int minHeight);

}  // namespace backends::sdl
