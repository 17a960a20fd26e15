#include "engine/MainLoop.h"

namespace engine {

int RunMainLoop(Runtime& runtime, Backend& backend, const RunLimits& limits) {
  while (!runtime.QuitRequested()) {
    if (limits.seconds >= 0 && runtime.time().time + 1e-9 >= limits.seconds) break;
    if (!backend.PumpEvents()) break;
    if (backend.Suspended()) continue;
    float dt = backend.NextFrameTime();
    if (limits.seconds >= 0) {
      // The last frame ends exactly at the limit, so `--seconds 1` runs one second of game time.
      double left = limits.seconds - runtime.time().time;
      if (left < dt) dt = static_cast<float>(left);
    }
    runtime.Frame(dt);
    backend.AfterFrame();
  }
  return runtime.ExitCode();
}

}  // namespace engine
