#include "platform/Worker.h"

namespace platform {

// The page runs no threads: what would be made ahead is made by the main thread when it is needed.
bool RunOnWorker(std::function<void()> /*task*/) {
  return false;
}

}  // namespace platform
