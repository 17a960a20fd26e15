#pragma once
/// SdlInputTranslator: SDL's input events as the engine's backend-neutral InputEvents.
///
/// Coordinates. SDL reports the mouse in window points with the origin at the top-left corner and
/// touches as fractions of the window; the engine wants pixels of the drawable (what engine::Screen
/// reports, larger than the window on high-DPI displays) with the origin at the lower-left corner:
///   screen.x = x * drawableWidth / windowWidth,  screen.y = drawableHeight - y * drawableHeight /
///   windowHeight.
///
/// Pointers. Where the engine supports touch, SDL's finger events become Touch events and every mouse
/// event is dropped (a phone's first finger drives the engine's mouse by itself). Elsewhere finger
/// events are dropped and the mouse is used, including the mouse events SDL makes from touches, so a
/// touch screen on a desktop still works. SDL's finger ids (64-bit, per touch device) are mapped to
/// small engine finger ids, the lowest free one first, reused after the finger's release.
///
/// Keys. SDL key codes (layout-aware) map to engine KeyCodes; key repeats are dropped, the Android
/// back key is Escape. ReleaseAll sends the release of everything held (focus loss, suspension), so
/// nothing stays stuck down while the app is away.
///
/// Game controllers, through SDL's game controller API and hot-plugged: StartControllers starts the
/// subsystem; SDL then reports every controller already plugged in, and later ones, as added, and
/// each is opened as it comes. Buttons map by their place (SDL's A is the engine's A); sticks read
/// -1..1 with y turned up, triggers 0..1. A controller that goes away, like ReleaseAll, releases the
/// buttons it held and sets its axes back to 0.
#include <SDL.h>

#include <string>
#include <vector>

#include "engine/Input.h"

namespace backends::sdl {

class SdlInputTranslator {
 public:
  struct Geometry {
    int windowWidth = 1;  ///< window points
    int windowHeight = 1;
    int drawableWidth = 1;  ///< pixels
    int drawableHeight = 1;
  };

  void SetGeometry(const Geometry& geometry);
  const Geometry& geometry() const { return geometry_; }
  /// Whether the engine takes touch events (InputModule::touchSupported).
  void SetTouchSupported(bool supported) { touchSupported_ = supported; }

  /// Appends the engine events of one SDL event (none for events that are not input).
  void Translate(const SDL_Event& event, std::vector<engine::InputEvent>& out);
  /// Appends releases of every held mouse button, finger, key and controller button, zero for every
  /// controller axis that is off centre, and forgets them.
  void ReleaseAll(std::vector<engine::InputEvent>& out);

  /// Starts SDL's game controller subsystem (false, with SDL's error in `error`, when it cannot).
  bool StartControllers(std::string& error);
  /// Closes the open controllers and stops the subsystem again. Also done by the destructor.
  void StopControllers();
  ~SdlInputTranslator();
  /// Controllers open now.
  int controllersOpen() const { return static_cast<int>(controllers_.size()); }

  /// A window point (top-left origin) in engine screen pixels (lower-left origin).
  engine::Vector2 WindowToScreen(float x, float y) const;
  /// A touch position (fractions of the window, top-left origin) in engine screen pixels.
  engine::Vector2 TouchToScreen(float x, float y) const;
  /// The engine key of an SDL key; KeyCode::None for keys the engine does not know.
  static engine::KeyCode KeyFromSdl(SDL_Keycode key);

  /// Fingers down now.
  int fingersDown() const;

 private:
  struct Finger {
    SDL_TouchID touch = 0;
    SDL_FingerID finger = 0;
    bool used = false;
    engine::Vector2 last;
  };

  void TranslateMouse(const SDL_Event& event, std::vector<engine::InputEvent>& out);
  void TranslateFinger(const SDL_Event& event, std::vector<engine::InputEvent>& out);
  void TranslateKey(const SDL_Event& event, std::vector<engine::InputEvent>& out);
  int FindFinger(SDL_TouchID touch, SDL_FingerID finger) const;
  struct Controller {
    SDL_JoystickID id = -1;
    SDL_GameController* handle = nullptr;  // null for a controller known only from its events
    std::vector<engine::GamepadButton> held;
    float axes[static_cast<int>(engine::GamepadAxis::Count)] = {};
  };
  void TranslateController(const SDL_Event& event, std::vector<engine::InputEvent>& out);
  Controller& ControllerFor(SDL_JoystickID id);
  /// The releases of what the controller holds, and zero for its axes.
  static void Release(Controller& c, std::vector<engine::InputEvent>& out);

  Geometry geometry_;
  bool touchSupported_ = false;
  std::vector<Finger> fingers_;  // index = engine finger id
  bool mouseHeld_[engine::InputModule::kMouseButtons] = {};
  engine::Vector2 mouseLast_;
  std::vector<engine::KeyCode> keysHeld_;
  std::vector<Controller> controllers_;
  bool controllersStarted_ = false;
};

}  // namespace backends::sdl
