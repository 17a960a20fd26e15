#include "platform/FrameDriver.h"

namespace platform {

// By value as in the interface: the web's driver keeps both past the call.
// The desktop's loop runs frames back to back either way; a shown game's backend waits for its display.
void DriveFrames(std::function<bool()> frame,     // NOLINT(performance-unnecessary-value-param)
                 std::function<void()> finished,  // NOLINT(performance-unnecessary-value-param)
                 FramePace /*pace*/) {
  while (frame()) {
  }
  if (finished) finished();
}

bool FramesOutliveTheCaller() {
  return false;
}

}  // namespace platform
