#pragma once
/// The main loop and the backend interface under it.
///
/// A backend owns the device side of a frame: it pumps the device's events into the engine's
/// input queue, says how long the next frame is, and presents what was drawn. The headless backend
/// (no window, no sound, fixed frame time) runs every scene in tests and automation; the SDL backend
/// lives in backends/sdl. The backend is picked at start-up by the app, never by #ifdef.
#include <string>

#include "engine/Runtime.h"
#include "engine/render/Pictures.h"

namespace engine {

class Backend {
 public:
  virtual ~Backend() = default;
  /// Pumps the device's events; false when the app must close (window closed).
  virtual bool PumpEvents() = 0;
  /// Seconds of real time that the next frame covers.
  virtual float NextFrameTime() = 0;
  /// A suspended app (minimised, unfocused) runs no frames; the loop waits in PumpEvents.
  virtual bool Suspended() const { return false; }
  /// True once after the app was interrupted (focus lost, hidden, minimised, turned); the loop then
  /// tells the runtime (Runtime::Interrupt) before the next frame.
  virtual bool TakeInterruption() { return false; }
  /// True once when a suspended app's window must be drawn again (it was uncovered).
  virtual bool TakeRepaint() { return false; }
  /// Called after each frame, once the frame's drawing is done.
  virtual void AfterFrame() {}
  /// Whether frames are drawn, so that CaptureFrame can read them.
  virtual bool Draws() const { return false; }
  /// The last frame drawn: RGBA pixels, top row first. False with a reason when nothing is drawn.
  virtual bool CaptureFrame(Image& out, std::string& error) {
    out = {};
    error = "this backend draws nothing";
    return false;
  }
};

/// No window, no sound: every frame is 1/fps seconds, and frames run as fast as they can.
class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(int fps = 60) : frameTime_(1.0f / static_cast<float>(fps > 0 ? fps : 60)) {}
  bool PumpEvents() override { return true; }
  float NextFrameTime() override { return frameTime_; }

 private:
  float frameTime_;
};

struct RunLimits {
  double seconds = -1;  ///< stop once this much game time has run; < 0 runs until quit
};

/// One turn of the main loop: pumps the backend's events, tells the runtime of an interruption and,
/// unless the app is suspended, runs one frame. A suspended app runs a frame of no time only to be
/// drawn: right after its interruption (what the interruption changed shows) and when uncovered. False once
/// the runtime asked to quit, the backend closed or the limit was reached (then no frame ran). A platform
/// whose host calls the app once per frame (the browser) calls this directly.
bool RunFrame(Runtime& runtime, Backend& backend, const RunLimits& limits);

/// Runs frames until the runtime asks to quit, the backend closes, or the limit is reached.
/// Returns the runtime's exit code.
int RunMainLoop(Runtime& runtime, Backend& backend, const RunLimits& limits);

}  // namespace engine
