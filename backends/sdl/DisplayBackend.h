#pragma once
/// DisplayBackend: what the app sees of a backend that shows frames (a window, or the offscreen
/// surface), besides the main loop's engine::Backend. The app reaches the SDL backend only through this
/// class and the module's entry point (SdlModule.h), so the executable links no SDL: its virtual calls
/// are the whole interface across the module boundary.
#include <functional>
#include <optional>

#include "backends/sdl/WindowPlacement.h"
#include "engine/MainLoop.h"

namespace backends::sdl {

class DisplayBackend : public engine::Backend {
 public:
  /// Window mode: where the window is now, or where it last was while neither full screen, maximised
  /// nor minimised (what the app remembers for the next start). Nothing offscreen.
  virtual std::optional<WindowPlacement> placement() = 0;
  /// Holds the desktop's screen saver off while `awake`; a suspended app never holds it off.
  virtual void KeepDisplayAwake(bool awake) = 0;
  /// An interruption the host saw itself (a page turned on a phone): the game hears of it before the
  /// next frame, as of a lost focus.
  virtual void Interrupt() = 0;
  /// Called with the drawable size at once and after each resize (engine::Screen is already updated).
  virtual void OnResize(std::function<void(int width, int height)> listener) = 0;
};

}  // namespace backends::sdl
