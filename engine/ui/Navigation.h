#pragma once
/// Keyboard and game-controller focus of the UI: at most one focused button, moved by the arrow keys,
/// Tab and a controller's d-pad or left stick, and clicked by the virtual button "Submit" (Return,
/// Space, pad A).
///
/// Which buttons take the focus: those a pointer could click now. A button can take it when it is
/// active and enabled, interactable, navigable (Button::navigable) and on top at its own centre: the
/// UI raycast there lands on the button or below it with no other click handler in between. So a
/// panel that covers the screen with a picture keeps the focus among its own buttons, and its buttons
/// take the focus as it opens; the buttons of a play screen that have keys of their own are made not
/// navigable, so the arrow keys stay free for play.
///
/// Each frame, in the input phase after the event system's pointer events:
///  1. A focused button that can no longer take the focus gives it up. The focus then goes to the
///     button that last gave it up by being covered, if that one can take it again (closing a panel
///     gives the focus back to the button that opened it), else to the first button in reading order
///     marked Button::focusFirst, else to the first in reading order. With no candidate, nothing has
///     the focus; it is looked for again in the next frames.
///  2. Tab goes to the next button in reading order (rows from the top, each left to right), Shift+Tab
///     to the previous one, both wrapping. The arrow keys, the d-pad and the left stick (pushed past
///     half way) go to the nearest button in that direction; with none there, the focus stays. Held,
///     they move it again after 0.4 s and then every 0.1 s, until released.
///  3. "Submit" clicks the focused button and uses the press up (Input.h), so game code that reads
///     the same keys later in the frame does not act on it too.
///  4. "Cancel" with a ModalPanel on top (ModalPanel.h) clicks that panel's close button and uses the
///     press up: an overlay holds the back key.
/// A pointer press on a button that can take the focus moves the focus there, so the keys go on from
/// where the mouse or the finger was. Reading order ties and direction ties go to the button first in
/// reading order. The focus is drawn
/// as a frame around its button (Ring), by the headless draw list and the window alike, once the
/// player's latest press was a key or a controller's (InputModule::lastDevice): a touch or a click
/// hides it, as a browser shows focus only to the keyboard. The focus itself stays. Main loop only.
#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Runtime.h"

namespace engine::ui {

class Button;
class EventSystem;

/// How the focus is drawn: a frame around the focused button, over everything of the UI.
struct FocusRing {
  std::string object;   ///< the focused object's name
  Rect outer;           ///< screen pixels: the button's rectangle grown by the margin
  float thickness = 0;  ///< pixels
  Color color;
  int sortingOrder = 0;  ///< of the button's root canvas
};

class Navigation : public Module {
 public:
  Navigation(InputModule& input, EventSystem& events);

  /// The navigation of the current runtime, or nullptr.
  static Navigation* current();

  void OnInput() override;

  /// The focused button, or nullptr; brought up to date with the screen as it is now (a panel opened
  /// since the input phase takes the focus at once), as the drawing and the state object see it.
  Button* focused();
  /// The focused object's name; empty when nothing has the focus.
  std::string focusedName();
  /// Moves the focus there now (ignored when that button cannot take the focus).
  void Focus(Button& button);
  /// Whether the button can take the focus now (see above).
  bool CanFocus(Button& button);
  /// Whether a click at the button's centre would reach it (it is on top there).
  bool OnTop(Button& button);
  /// The buttons that can take the focus now, in reading order.
  void Candidates(std::vector<Button*>& out);
  /// The focus ring to draw this frame; false when nothing has the focus.
  bool Ring(FocusRing& out);

  // Bookkeeping, called by buttons as they are enabled and disabled.
  void Register(Button& button);
  void Unregister(Button& button);

 private:
  /// A press on a button that can take the focus moves it there; true when it did.
  bool FollowPointer();
  void Validate();
  void Step(Vector2 direction);
  void Cycle(int step);
  void Submit();
  bool Cancel();
  Vector2 StickDirection();
  /// Moves the focus again while the direction pressed last is held (after a delay, then periodically).
  void Repeat(Vector2 pressed);
  bool Held(Vector2 direction);

  InputModule& input_;
  EventSystem& events_;
  std::vector<Ref<Button>> buttons_;
  Ref<Button> focus_;
  std::vector<Ref<Button>> covered_;  // buttons that lost the focus under a panel, latest last
  Vector2 stickLast_;                 // the stick's direction last frame, for its edge
  Vector2 repeatDirection_;           // held since it went down; zero when nothing repeats
  float repeatHeld_ = 0;              // seconds it has been held
  float nextRepeat_ = 0;              // held this long, it moves the focus again
  std::vector<Button*> scratch_;
};

/// Installs the navigation after the event system (InstallUI does it). Idempotent.
Navigation& InstallNavigation(Runtime& runtime, InputModule& input, EventSystem& events);

}  // namespace engine::ui
