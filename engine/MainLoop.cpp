#include "engine/MainLoop.h"

namespace engine {

bool RunFrame(Runtime& runtime, Backend& backend, const RunLimits& limits) {
  if (runtime.QuitRequested()) return false;
  if (limits.seconds >= 0 && runtime.time().time + 1e-9 >= limits.seconds) return false;
  if (!backend.PumpEvents()) return false;
  const bool interrupted = backend.TakeInterruption();
  if (interrupted) runtime.Interrupt();
  if (backend.Suspended()) {
    // Nothing moves while the app is away; a frame of no time draws it as it stands.
    if (backend.TakeRepaint() || interrupted) {
      runtime.Frame(0);
      backend.AfterFrame();
    }
    return true;
  }
  float dt = backend.NextFrameTime();
  if (limits.seconds >= 0) {
    // The last frame ends exactly at the limit, so `--seconds 1` runs one second of game time.
    double left = limits.seconds - runtime.time().time;
    if (left < dt) dt = static_cast<float>(left);
  }
  runtime.Frame(dt);
  backend.AfterFrame();
  return true;
}

int RunMainLoop(Runtime& runtime, Backend& backend, const RunLimits& limits) {
  while (RunFrame(runtime, backend, limits)) {
  }
  return runtime.ExitCode();
}

}  // namespace engine
