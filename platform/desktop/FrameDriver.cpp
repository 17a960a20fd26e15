#include "platform/FrameDriver.h"

namespace platform {

// By value as in the interface: the web's driver keeps both past the call.
void DriveFrames(std::function<bool()> frame,       // NOLINT(performance-unnecessary-value-param)
                 std::function<void()> finished) {  // NOLINT(performance-unnecessary-value-param)
  while (frame()) {
  }
  if (finished) finished();
}

bool FramesOutliveTheCaller() {
  return false;
}

}  // namespace platform
