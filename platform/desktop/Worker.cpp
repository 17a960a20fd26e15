#include "platform/Worker.h"

#include <system_error>
#include <thread>
#include <utility>

namespace platform {

bool RunOnWorker(std::function<void()> task) {
  try {
    std::thread(std::move(task)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;  // no thread to be had (resource limits): the caller makes it when it needs it
  }
}

}  // namespace platform
