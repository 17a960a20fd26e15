#pragma once
/// Input: touches, mouse, wheel, keys and game controllers, as one state per frame.
///
/// The device side (a backend, the script runner, a test) feeds backend-neutral events into the
/// runtime's InputModule with Enqueue. At the next frame's input phase the module applies every
/// queued event in order and the per-frame state is then fixed for the whole frame; game code reads
/// it through the static `Input::` facade, which looks at the current runtime's module (no module
/// installed: "no input" — no touches, no buttons, no keys, zero axes).
///
/// Frame rules:
///  - Down/Up flags (GetMouseButtonDown, GetKeyUp, ...) are true only in the frame that applied the
///    event. A down and an up queued for the same frame give both flags in that frame.
///  - A touch is reported with phase Began in its first frame, Moved in frames where it moved,
///    Stationary otherwise, and Ended (or Canceled) in its last frame; the frame after, it is gone.
///    deltaPosition is the movement since the previous frame (zero in the Began frame).
///  - A press that follows a release of the same button, key or finger within one frame cannot be
///    told apart from "still held"; that press and every event after it wait for the next frame, so
///    no press is ever lost and the order of events is kept.
///  - Where touch is not supported (desktop, headless: the default) touch events are ignored and the
///    left mouse button stands in for touch 0 (fingerId 0): touchCount is 1 while it is held or was
///    released this frame. Where touch is supported, the oldest finger down also drives the mouse
///    (position and button 0), as a phone reports it; backends there should send touch events only.
///  - The wheel value of an event is added to the axis "Mouse ScrollWheel" for that frame (backends
///    send 0.1 per wheel notch, positive away from the user).
///  - Screen pixels: origin at the lower-left corner of the screen, y up.
///  - Game controllers: their buttons follow the key rules above; their axes hold the value of the last
///    event until the next one (a stick stays where it was put). Sticks read -1..1 with x to the right
///    and y up, like screen pixels; triggers 0..1. The inputs of several controllers merge: the last
///    event of a button or an axis wins. A backend that loses a controller sends the releases of what
///    it held and zero for its axes.
///  - Virtual buttons name what a key does rather than which key it is: "Submit" (Return, keypad
///    Enter, Space, pad A) and "Cancel" (Escape, the phone's back key, pad B). A press that was acted
///    on can be used up (UseButtonDown) so that code reading the same keys later in the frame does not
///    act on it a second time: the UI's focus does so when it clicks a button.
///  - Typed text (Text events: what the keyboard layout and the input method made of the keys, UTF-8)
///    is gathered for the frame that applies it: inputString(). The keys that typed it arrive as keys
///    too; while a text field edits (textEditing), the game's letter shortcuts leave them alone.
/// Main loop only; nothing here is thread-safe.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/Runtime.h"

namespace engine {

enum class KeyCode : std::uint8_t {
  None,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Alpha0,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  Escape,
  Space,
  Return,
  Backspace,
  Tab,
  Delete,
  Insert,
  Home,
  End,
  PageUp,
  PageDown,
  UpArrow,
  DownArrow,
  LeftArrow,
  RightArrow,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  LeftAlt,
  RightAlt,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Minus,
  Equals,
  LeftBracket,
  RightBracket,
  Semicolon,
  Quote,
  Comma,
  Period,
  Slash,
  Backslash,
  BackQuote,
  KeypadEnter,
  Count  ///< number of key codes; not a key
};

/// The key of a lower-case name: "a".."z", "0".."9", "escape", "space", "return" (or "enter"),
/// "backspace", "tab", "up", "down", "left", "right", "lshift", "rshift", "lctrl", "rctrl", "lalt",
/// "ralt", "f1".."f12", ... Case-insensitive; nullopt for an unknown name.
std::optional<KeyCode> KeyCodeFromName(std::string_view name);
/// The name KeyCodeFromName reads for that key ("lshift" for LeftShift); "none" for None.
std::string_view KeyCodeName(KeyCode key);

/// The buttons of a game controller, by their place on the common layout (A at the bottom of the
/// right-hand diamond, B at its right, X at its left, Y at its top).
enum class GamepadButton : std::uint8_t {
  A,
  B,
  X,
  Y,
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  Count  ///< number of buttons; not a button
};

/// The axes of a game controller: sticks -1..1 (x right, y up), triggers 0..1.
enum class GamepadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

/// Script names of the controller's buttons: "pad_a", "pad_b", "pad_x", "pad_y", "pad_back",
/// "pad_guide", "pad_start", "pad_lstick", "pad_rstick", "pad_lb", "pad_rb", "pad_up", "pad_down",
/// "pad_left", "pad_right". Case-insensitive; nullopt for another name.
std::optional<GamepadButton> GamepadButtonFromName(std::string_view name);
std::string_view GamepadButtonName(GamepadButton button);
/// Script names of the axes: "pad_lx", "pad_ly", "pad_rx", "pad_ry", "pad_lt", "pad_rt".
std::optional<GamepadAxis> GamepadAxisFromName(std::string_view name);
std::string_view GamepadAxisName(GamepadAxis axis);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// The kinds of device a player presses: a touch or the mouse, the keyboard, a game controller.
enum class InputDevice : std::uint8_t { Pointer, Keyboard, Gamepad };

struct Touch {
  int fingerId = 0;
  Vector2 position;       ///< screen pixels
  Vector2 deltaPosition;  ///< movement since the previous frame, pixels
  TouchPhase phase = TouchPhase::Began;
};

enum class InputEventType {
  MouseDown,
  MouseMove,
  MouseUp,
  TouchDown,
  TouchMove,
  TouchUp,
  KeyDown,
  KeyUp,
  Wheel,
  TouchCancel,
  GamepadButtonDown,
  GamepadButtonUp,
  GamepadAxisMotion,
  Text
};

/// The most bytes of UTF-8 one Text event carries (without a terminating zero); longer text comes as
/// several events.
inline constexpr std::size_t kTextEventBytes = 31;

struct InputEvent {
  InputEventType type;
  int fingerId = 0;  ///< touch events: a small id, reused after the finger's release
  Vector2 position;  ///< mouse and touch events: screen pixels
  KeyCode key = KeyCode::None;
  float wheel = 0;                                 ///< Wheel: the amount added to "Mouse ScrollWheel"
  int button = 0;                                  ///< mouse button events: 0 left, 1 right, 2 middle
  GamepadButton padButton = GamepadButton::Count;  ///< gamepad button events
  GamepadAxis axis = GamepadAxis::Count;           ///< GamepadAxisMotion: which axis
  float axisValue = 0;                             ///< GamepadAxisMotion: its new value (clamped on use)
  std::array<char, kTextEventBytes + 1> text{};    ///< Text: UTF-8, zero-terminated
};

/// Text events for `utf8`, split between whole characters so that each fits an event.
std::vector<InputEvent> TextEvents(std::string_view utf8);

class InputModule : public Module {
 public:
  static constexpr int kMouseButtons = 3;

  /// Queues an event; it is applied at the next frame's input phase (dropped while outside input is
  /// held). Main loop only.
  void Enqueue(const InputEvent& e);
  /// While held, Enqueue drops every event and only Feed reaches the game: a replay plays its own
  /// input, and nothing the player does reaches it.
  void HoldOutsideInput(bool held) {
    outsideHeld_ = held;
    if (held) pending_.clear();
  }
  bool outsideInputHeld() const { return outsideHeld_; }
  /// Queues an event even while outside input is held.
  void Feed(const InputEvent& e) { pending_.push_back(e); }
  /// Sees every event as it is applied, in order, in the frame that applies it (a replay's
  /// recorder); empty: none.
  void ObserveApplied(std::function<void(const InputEvent&)> observer) { observer_ = std::move(observer); }
  /// Headless and desktop: false (the default; the mouse stands in for touch 0).
  void SetTouchSupported(bool supported);
  bool touchSupported() const { return touchSupported_; }
  /// Events waiting for the next frame.
  std::size_t pendingCount() const { return pending_.size(); }
  /// The device of the latest press applied: a touch or a mouse button going down, a key, a controller's
  /// button, or a stick or trigger pushed past half way. Pointer until the first press (a phone's).
  InputDevice lastDevice() const { return lastDevice_; }

  /// Applies the queued events: the frame's input phase.
  void OnInput() override;

  // The state of this frame.
  int touchCount() const { return static_cast<int>(touches_.size()); }
  /// The touch at that index (0 = the oldest); out of range: logged, a Canceled touch with fingerId -1.
  Touch GetTouch(int index) const;
  Vector3 mousePosition() const { return {mousePosition_.x, mousePosition_.y, 0}; }
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButton(int button) const;
  bool GetMouseButtonUp(int button) const;
  Vector2 mouseScrollDelta() const { return {0, wheel_}; }
  /// "Mouse ScrollWheel": the wheel movement of this frame. Other names read 0, with one warning per name.
  float GetAxis(std::string_view name);
  bool GetKeyDown(KeyCode key) const { return Key(key).down; }
  bool GetKey(KeyCode key) const { return Key(key).held; }
  bool GetKeyUp(KeyCode key) const { return Key(key).up; }
  /// The text typed this frame (UTF-8; empty when none).
  std::string_view inputString() const { return typed_; }
  /// Whether a text field is taking typed text now (set by the field while it edits).
  bool textEditing() const { return textEditing_; }
  void textEditing(bool value) { textEditing_ = value; }
  /// Keys, mouse buttons and controller buttons.
  bool anyKey() const;
  bool anyKeyDown() const;

  bool GetGamepadButtonDown(GamepadButton b) const { return Pad(b).down; }
  bool GetGamepadButton(GamepadButton b) const { return Pad(b).held; }
  bool GetGamepadButtonUp(GamepadButton b) const { return Pad(b).up; }
  /// The axis's value: sticks -1..1, triggers 0..1; 0 for an unknown axis.
  float GetGamepadAxis(GamepadAxis axis) const;

  /// Virtual buttons ("Submit", "Cancel"): true when one of their keys or controller buttons went
  /// down this frame (and was not used up), is held, or came up. Other names read false, with one
  /// warning per name.
  bool GetButtonDown(std::string_view name);
  bool GetButton(std::string_view name);
  bool GetButtonUp(std::string_view name);
  /// Uses up this frame's press of the virtual button: its GetButtonDown and the GetKeyDown and
  /// GetGamepadButtonDown of its keys and buttons read false until the next frame. Held stays true.
  void UseButtonDown(std::string_view name);

 private:
  struct Button {
    bool held = false, down = false, up = false;
  };
  struct TouchSlot {
    Touch touch;
    Vector2 framePosition;  // position at the start of the frame
  };

  const Button& Key(KeyCode key) const;
  const Button& Pad(GamepadButton button) const;
  static constexpr int kMaxVirtualParts = 4;
  /// The states of a virtual button's keys and controller button; 0 parts (warned once) when unknown.
  int VirtualParts(std::string_view name, Button* parts[kMaxVirtualParts]);
  void BeginFrame();
  /// Applies one event; false when it must wait for the next frame.
  bool Apply(const InputEvent& e);
  /// Notes the device of an applied event that is a press.
  void NoteDevice(const InputEvent& e);
  static constexpr float kDevicePush = 0.5f;  // a stick or trigger this far is the player's
  bool ApplyMouse(const InputEvent& e);
  bool ApplyTouch(const InputEvent& e);
  bool ApplyKey(const InputEvent& e);
  bool ApplyGamepad(const InputEvent& e);
  TouchSlot* FindTouch(int fingerId);
  void MoveTouch(TouchSlot& slot, Vector2 position);
  void WarnTouchIgnored();

  std::vector<InputEvent> pending_, work_;
  bool outsideHeld_ = false;
  std::function<void(const InputEvent&)> observer_;
  std::vector<TouchSlot> touches_;
  std::array<Button, kMouseButtons> mouse_{};
  std::array<Button, static_cast<std::size_t>(KeyCode::Count)> keys_{};
  std::array<Button, static_cast<std::size_t>(GamepadButton::Count)> pad_{};
  std::array<float, static_cast<std::size_t>(GamepadAxis::Count)> axes_{};
  Vector2 mousePosition_;
  float wheel_ = 0;
  std::string typed_;
  bool textEditing_ = false;
  bool touchSupported_ = false;
  InputDevice lastDevice_ = InputDevice::Pointer;
  int primaryFinger_ = -1;  // touch supported: the finger that drives the mouse
  bool warnedTouchIgnored_ = false;
  std::set<std::string, std::less<>> warnedAxes_, warnedButtons_;
};

/// Adds the input module to the runtime, or returns the one it has.
InputModule& InstallInput(Runtime& runtime);

/// The current runtime's input; reads as "no input" where no InputModule is installed.
namespace Input {
int touchCount();
Touch GetTouch(int index);
bool touchSupported();
Vector3 mousePosition();
bool GetMouseButtonDown(int button);
bool GetMouseButton(int button);
bool GetMouseButtonUp(int button);
Vector2 mouseScrollDelta();
float GetAxis(std::string_view name);
bool GetKeyDown(KeyCode key);
bool GetKey(KeyCode key);
bool GetKeyUp(KeyCode key);
bool anyKey();
bool anyKeyDown();
bool GetGamepadButtonDown(GamepadButton button);
bool GetGamepadButton(GamepadButton button);
bool GetGamepadButtonUp(GamepadButton button);
float GetGamepadAxis(GamepadAxis axis);
bool GetButtonDown(std::string_view name);
bool GetButton(std::string_view name);
bool GetButtonUp(std::string_view name);
void UseButtonDown(std::string_view name);
InputDevice lastDevice();
std::string_view inputString();
bool textEditing();
}  // namespace Input

}  // namespace engine
