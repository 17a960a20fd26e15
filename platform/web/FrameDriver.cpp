#include "platform/FrameDriver.h"

#include <emscripten.h>

#include <memory>
#include <utility>

namespace platform {

namespace {

struct Driver {
  std::function<bool()> frame;
  std::function<void()> finished;
  FramePace pace = FramePace::Shown;
};

// An unshown game's frames per animation frame stop after this long, so the page still answers.
constexpr double kUnshownBudgetMs = 12;

// clang-format off
// The page keeps the time each frame took (milliseconds, the latest 36,000: ten minutes at 60 frames a
// second, a whole game and more) for window.ringguard.frameTimes().
EM_JS(void, rg_page_frame_time, (double ms), {
  const list = globalThis.RingGuardFrameTimes || (globalThis.RingGuardFrameTimes = []);
  list.push(ms);
  if (list.length > 36000) list.splice(0, 6000);
});
// clang-format on

void OneFrame(void* arg) {
  auto* driver = static_cast<Driver*>(arg);
  const double start = emscripten_get_now();
  bool more = driver->frame();
  if (driver->pace == FramePace::Unshown)
    while (more && emscripten_get_now() - start < kUnshownBudgetMs) more = driver->frame();
  rg_page_frame_time(emscripten_get_now() - start);
  if (more) return;
  emscripten_cancel_main_loop();
  // The driver (and what its callbacks hold) is released after the last frame.
  std::unique_ptr<Driver> owned(driver);
  if (owned->finished) owned->finished();
}

}  // namespace

void DriveFrames(std::function<bool()> frame, std::function<void()> finished, FramePace pace) {
  auto* driver = new Driver{std::move(frame), std::move(finished), pace};
  // 0 frames per second: the browser's animation frames pace the loop (requestAnimationFrame), so a
  // hidden page runs none. No simulated infinite loop: the caller returns and the page stays alive.
  emscripten_set_main_loop_arg(OneFrame, driver, 0, 0);
}

bool FramesOutliveTheCaller() {
  return true;
}

}  // namespace platform
