#include "platform/FrameDriver.h"

namespace platform {

void DriveFrames(std::function<bool()> frame, std::function<void()> finished) {
  while (frame()) {
  }
  if (finished) finished();
}

bool FramesOutliveTheCaller() {
  return false;
}

}  // namespace platform
