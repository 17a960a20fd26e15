#include "backends/sdl/WindowPlacement.h"

#include <algorithm>

namespace backends::sdl {

namespace {

// How much of the window's top edge must be on a display for the player to grab and move it.
constexpr int kGrabWidth = 64, kGrabHeight = 16;

int Overlap(int a0, int a1, int b0, int b1) {
  return std::max(0, std::min(a1, b1) - std::max(a0, b0));
}

}  // namespace

std::optional<FittedPlacement> FitPlacement(const WindowPlacement& placement,
                                            const std::vector<DisplayArea>& displays, int minWidth,
                                            int minHeight) {
  if (placement.width < 1 || placement.height < 1 || displays.empty()) return std::nullopt;
  int maxWidth = 0, maxHeight = 0;
  for (const DisplayArea& d : displays) {
    maxWidth = std::max(maxWidth, d.width);
    maxHeight = std::max(maxHeight, d.height);
  }
  if (maxWidth < 1 || maxHeight < 1) return std::nullopt;
  FittedPlacement fitted;
  fitted.width = std::max(minWidth, std::min(placement.width, maxWidth));
  fitted.height = std::max(minHeight, std::min(placement.height, maxHeight));
  // The strip along the top edge; the title bar of a decorated window sits just above it.
  const int left = placement.x, right = placement.x + fitted.width;
  const int top = placement.y, bottom = placement.y + std::min(fitted.height, kGrabHeight);
  const int needWidth = std::min(kGrabWidth, fitted.width), needHeight = bottom - top;
  for (const DisplayArea& d : displays) {
    if (Overlap(left, right, d.x, d.x + d.width) >= needWidth &&
        Overlap(top, bottom, d.y, d.y + d.height) >= needHeight) {
      fitted.x = placement.x;
      fitted.y = placement.y;
      break;
    }
  }
  return fitted;
}

}  // namespace backends::sdl
