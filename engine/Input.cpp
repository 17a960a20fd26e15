// Input state per frame from the event queue.
//
// Design note: OnInput first ages the previous frame (clears down/up flags, drops touches that
// ended, marks the rest Stationary with zero movement), then applies the queue in order. An event
// that would hide an earlier one of this frame (a press after a release of the same button) stops
// the pass; it and the events after it stay queued for the next frame. The buffers keep their
// capacity, so a steady stream of events allocates nothing.
#include "engine/Input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/Debug.h"

namespace engine {

namespace {

// Ties a key to one of its lower-case names. A key may appear under several names, and both
// lookups scan the table from the top.
struct KeyName {
  KeyCode key;
  std::string_view name;
};

// Order matters for a key listed twice: KeyCodeName returns the first match, so Return is written
// "return", while "enter" is only understood on reading. Letters, digits and function keys are
// left out because their codes are computed from a position.
constexpr KeyName kNamedKeys[] = {
    {KeyCode::Escape, "escape"},
    {KeyCode::Space, "space"},
    {KeyCode::Return, "return"},
    {KeyCode::Return, "enter"},
    {KeyCode::Backspace, "backspace"},
    {KeyCode::Tab, "tab"},
    {KeyCode::Delete, "delete"},
    {KeyCode::Insert, "insert"},
    {KeyCode::Home, "home"},
    {KeyCode::End, "end"},
    {KeyCode::PageUp, "pageup"},
    {KeyCode::PageDown, "pagedown"},
    {KeyCode::UpArrow, "up"},
    {KeyCode::DownArrow, "down"},
    {KeyCode::LeftArrow, "left"},
    {KeyCode::RightArrow, "right"},
    {KeyCode::LeftShift, "lshift"},
    {KeyCode::RightShift, "rshift"},
    {KeyCode::LeftControl, "lctrl"},
    {KeyCode::RightControl, "rctrl"},
    {KeyCode::LeftAlt, "lalt"},
    {KeyCode::RightAlt, "ralt"},
    {KeyCode::Minus, "minus"},
    {KeyCode::Equals, "equals"},
    {KeyCode::LeftBracket, "["},
    {KeyCode::RightBracket, "]"},
    {KeyCode::Semicolon, ";"},
    {KeyCode::Quote, "'"},
    {KeyCode::Comma, ","},
    {KeyCode::Period, "."},
    {KeyCode::Slash, "/"},
    {KeyCode::Backslash, "\\"},
    {KeyCode::BackQuote, "`"},
    {KeyCode::KeypadEnter, "kpenter"},
};

// The index here is the offset from KeyCode::F1, so F1 to F12 must stay consecutive in the enum.
constexpr std::string_view kFunctionKeys[] = {"f1", "f2", "f3", "f4",  "f5",  "f6",
                                              "f7", "f8", "f9", "f10", "f11", "f12"};
// The position of a letter is its offset from KeyCode::A; kDigits works the same way from
// KeyCode::Alpha0.
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kDigits = "0123456789";

// Indexed by the value of GamepadButton, so the order must follow the enum.
constexpr std::string_view kPadButtonNames[] = {
    "pad_a",      "pad_b",  "pad_x",  "pad_y",  "pad_back", "pad_guide", "pad_start", "pad_lstick",
    "pad_rstick", "pad_lb", "pad_rb", "pad_up", "pad_down", "pad_left",  "pad_right"};
// Catches a button added without a name, but not two names in the wrong order; the count is the
// same then.
static_assert(std::size(kPadButtonNames) == static_cast<std::size_t>(GamepadButton::Count));
constexpr std::string_view kPadAxisNames[] = {"pad_lx", "pad_ly", "pad_rx", "pad_ry", "pad_lt", "pad_rt"};
static_assert(std::size(kPadAxisNames) == static_cast<std::size_t>(GamepadAxis::Count));

// The cast to unsigned char is required: std::tolower is undefined for negative values, which
// bytes above 127 have where char is signed.
std::string Lower(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Null when there is no current runtime or it has no input module; the Input functions below test
// for this and answer with a neutral value.
InputModule* CurrentInput() {
  Runtime* rt = Runtime::CurrentOrNull();
  return rt ? rt->GetModule<InputModule>() : nullptr;
}

}  // namespace

// Ignores case. "C" becomes "c", found at position 2, which gives KeyCode::A + 2. An empty or
// unknown name gives nullopt.
std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
  const std::string lower = Lower(name);
  if (lower.size() == 1) {
    if (auto p = kLetters.find(lower[0]); p != std::string_view::npos)
      return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + static_cast<int>(p));
    if (auto p = kDigits.find(lower[0]); p != std::string_view::npos)
      return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + static_cast<int>(p));
  }
  // A single character that is neither letter nor digit, such as "[", also gets here and is found
  // in the named keys below.
  for (std::size_t i = 0; i < std::size(kFunctionKeys); ++i)
    if (kFunctionKeys[i] == lower)
      return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + static_cast<int>(i));
  for (const KeyName& k : kNamedKeys)
    if (k.name == lower) return k.key;
  return std::nullopt;
}

// The inverse of KeyCodeFromName. The view points into constant tables, so it stays valid. "none"
// marks a key without a name and is not accepted back by KeyCodeFromName.
std::string_view KeyCodeName(KeyCode key) {
  const int k = static_cast<int>(key);
  if (key >= KeyCode::A && key <= KeyCode::Z)
    return kLetters.substr(static_cast<std::size_t>(k - static_cast<int>(KeyCode::A)), 1);
  if (key >= KeyCode::Alpha0 && key <= KeyCode::Alpha9)
    return kDigits.substr(static_cast<std::size_t>(k - static_cast<int>(KeyCode::Alpha0)), 1);
  if (key >= KeyCode::F1 && key <= KeyCode::F12) return kFunctionKeys[k - static_cast<int>(KeyCode::F1)];
  for (const KeyName& n : kNamedKeys)
    if (n.key == key) return n.name;
  return "none";
}

// The table index found is itself the enum value.
std::optional<GamepadButton> GamepadButtonFromName(std::string_view name) {
  const std::string lower = Lower(name);
  for (std::size_t i = 0; i < std::size(kPadButtonNames); ++i)
    if (kPadButtonNames[i] == lower) return static_cast<GamepadButton>(i);
  return std::nullopt;
}

// The cast to an unsigned index lets one comparison reject values outside the table, Count
// included.
std::string_view GamepadButtonName(GamepadButton button) {
  const auto i = static_cast<std::size_t>(button);
  return i < std::size(kPadButtonNames) ? kPadButtonNames[i] : "none";
}

std::optional<GamepadAxis> GamepadAxisFromName(std::string_view name) {
  const std::string lower = Lower(name);
  for (std::size_t i = 0; i < std::size(kPadAxisNames); ++i)
    if (kPadAxisNames[i] == lower) return static_cast<GamepadAxis>(i);
  return std::nullopt;
}

std::string_view GamepadAxisName(GamepadAxis axis) {
  const auto i = static_cast<std::size_t>(axis);
  return i < std::size(kPadAxisNames) ? kPadAxisNames[i] : "none";
}

// ---------------------------------------------------------------------------------------------
// InputModule

namespace {

/// A virtual button: the keys and the controller button that press it.
struct VirtualButton {
  std::string_view name;
  // Unused places hold KeyCode::None, which VirtualParts skips.
  KeyCode keys[3];
  GamepadButton pad;
};

// Names are compared exactly, case included. One entry yields at most four parts, three keys and a
// controller button, so kMaxVirtualParts must not be smaller than that.
constexpr VirtualButton kVirtualButtons[] = {
    {"Submit", {KeyCode::Return, KeyCode::KeypadEnter, KeyCode::Space}, GamepadButton::A},
    {"Cancel", {KeyCode::Escape, KeyCode::None, KeyCode::None}, GamepadButton::B},
};

}  // namespace

// Splits text into events of at most kTextEventBytes bytes without cutting a UTF-8 character in
// two. If the limit falls on the second byte of a two-byte character, n steps back by one and the
// whole character opens the next event. Empty text gives no events.
std::vector<InputEvent> TextEvents(std::string_view utf8) {
  std::vector<InputEvent> out;
  while (!utf8.empty()) {
    std::size_t n = std::min(utf8.size(), kTextEventBytes);
    // Back off to the start of a character: continuation bytes are 10xxxxxx.
    while (n < utf8.size() && n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
    // Without this, text made only of continuation bytes would remove nothing from the front and
    // the loop would not end.
    if (n == 0) n = std::min(utf8.size(), kTextEventBytes);  // not UTF-8 at all: cut where it fits
    InputEvent e{.type = InputEventType::Text};
    utf8.copy(e.text.data(), n);
    out.push_back(e);
    utf8.remove_prefix(n);
  }
  return out;
}

void InputModule::Enqueue(const InputEvent& e) {
  // Events arriving while this flag is set are dropped, not kept for later.
  if (outsideHeld_) return;
  pending_.push_back(e);
}

// The touch list is fed by the mouse in one mode and by fingers in the other, so a real change of
// mode empties it and forgets the leading finger. Setting the same value again leaves running
// touches alone.
void InputModule::SetTouchSupported(bool supported) {
  if (supported == touchSupported_) return;
  touchSupported_ = supported;
  touches_.clear();
  primaryFinger_ = -1;
}

// Takes the queue press, release, press of one button: the first two are applied, the third finds
// the up flag set and is refused, so applied stays at 2. The third event goes back to the queue,
// and the next frame, with the flag cleared, reports it as a new press. A quick double click is
// therefore seen as two clicks.
void InputModule::OnInput() {
  BeginFrame();
  work_.clear();
  work_.swap(pending_);  // events enqueued while applying (none today) wait behind the deferred ones
  std::size_t applied = 0;
  while (applied < work_.size() && Apply(work_[applied])) {
    // Reached only for events that were applied, so a deferred event is observed once, in the
    // frame in which it takes effect.
    if (observer_) observer_(work_[applied]);
    NoteDevice(work_[applied++]);
  }
  if (applied < work_.size()) {
    // The rest goes to the front, ahead of events queued meanwhile, which keeps the order of
    // arrival.
    pending_.insert(pending_.begin(), work_.begin() + static_cast<std::ptrdiff_t>(applied), work_.end());
  }
  work_.clear();
}

// Clears what is valid for one frame only. Held flags, controller axes and the mouse position
// carry over, since events report changes and not the current state.
void InputModule::BeginFrame() {
  for (Button& b : mouse_) b.down = b.up = false;
  for (Button& k : keys_) k.down = k.up = false;
  for (Button& b : pad_) b.down = b.up = false;
  wheel_ = 0;
  typed_.clear();
  // Ended touches were kept through the previous frame so that game code could see the Ended or
  // Canceled phase once.
  touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                [](const TouchSlot& s) {
                                  return s.touch.phase == TouchPhase::Ended ||
                                         s.touch.phase == TouchPhase::Canceled;
                                }),
                 touches_.end());
  for (TouchSlot& s : touches_) {
    s.touch.phase = TouchPhase::Stationary;
    s.touch.deltaPosition = {};
    // The starting point from which MoveTouch measures this frame's movement.
    s.framePosition = s.touch.position;
  }
  // Example: fingers 1 and 2 are down and 1, the leading one, lifts. That frame reports mouse
  // button 0 up; this one makes finger 2 the leader and reports a new press. The down flag must be
  // set after the loop above has cleared it.
  if (touchSupported_ && primaryFinger_ < 0 && !touches_.empty()) {
    // The oldest finger still down drives the mouse from now on.
    primaryFinger_ = touches_.front().touch.fingerId;
    mousePosition_ = touches_.front().touch.position;
    mouse_[0].held = mouse_[0].down = true;
  }
}

// Only deliberate input changes the device: presses, text and a firm push of an axis. Releases,
// pointer movement and the wheel leave it as it was.
void InputModule::NoteDevice(const InputEvent& e) {
  switch (e.type) {
    case InputEventType::MouseDown:
    case InputEventType::TouchDown:
      lastDevice_ = InputDevice::Pointer;
      break;
    case InputEventType::KeyDown:
    case InputEventType::Text:
      lastDevice_ = InputDevice::Keyboard;
      break;
    case InputEventType::GamepadButtonDown:
      lastDevice_ = InputDevice::Gamepad;
      break;
    case InputEventType::GamepadAxisMotion:
      if (std::fabs(e.axisValue) > kDevicePush) lastDevice_ = InputDevice::Gamepad;  // not a stick's drift
      break;
    default:
      break;
  }
}

// Returns false only when the event must wait for the next frame. Events that are ignored, such as
// one with an unknown button, return true; otherwise they would block the queue for good.
bool InputModule::Apply(const InputEvent& e) {
  switch (e.type) {
    case InputEventType::MouseDown:
    case InputEventType::MouseMove:
    case InputEventType::MouseUp:
      return ApplyMouse(e);
    case InputEventType::TouchDown:
    case InputEventType::TouchMove:
    case InputEventType::TouchUp:
    case InputEventType::TouchCancel:
      return ApplyTouch(e);
    case InputEventType::KeyDown:
    case InputEventType::KeyUp:
      return ApplyKey(e);
    case InputEventType::Wheel:
      // Added up, because several wheel events can arrive in one frame.
      wheel_ += e.wheel;
      return true;
    case InputEventType::GamepadButtonDown:
    case InputEventType::GamepadButtonUp:
    case InputEventType::GamepadAxisMotion:
      return ApplyGamepad(e);
    case InputEventType::Text:
      // The text ends at the first zero byte, or fills the whole array when there is none.
      typed_.append(e.text.data(),
                    static_cast<std::size_t>(std::find(e.text.begin(), e.text.end(), '\0') - e.text.begin()));
      return true;
  }
  return true;
}

// Finger ids are unique in the list, as a new touch is refused while an ended one with its id is
// still there. The pointer is valid only until touches_ grows or shrinks.
InputModule::TouchSlot* InputModule::FindTouch(int fingerId) {
  for (TouchSlot& s : touches_)
    if (s.touch.fingerId == fingerId) return &s;
  return nullptr;
}

// Records a new position and derives movement and phase from it.
void InputModule::MoveTouch(TouchSlot& slot, Vector2 position) {
  slot.touch.position = position;
  if (slot.touch.phase == TouchPhase::Began) return;  // the first frame reports no movement
  // Measured from the start of the frame, not from the last event: from x = 10, moves to 13 and
  // then 15 give 5, not 2. A finger that returns to where it started counts as Stationary again.
  slot.touch.deltaPosition = position - slot.framePosition;
  // The test keeps an Ended or Canceled phase from being overwritten.
  if (slot.touch.phase == TouchPhase::Stationary || slot.touch.phase == TouchPhase::Moved)
    slot.touch.phase = slot.touch.deltaPosition == Vector2{} ? TouchPhase::Stationary : TouchPhase::Moved;
}

// Updates the pointer and buttons and, where touch is not supported, lets the left button act as
// finger 0.
bool InputModule::ApplyMouse(const InputEvent& e) {
  const bool standIn = !touchSupported_ && e.button == 0;
  // A move carries no button of interest, so only presses and releases are checked before indexing
  // mouse_.
  if (e.type != InputEventType::MouseMove && (e.button < 0 || e.button >= kMouseButtons)) return true;
  switch (e.type) {
    case InputEventType::MouseDown: {
      Button& b = mouse_[static_cast<std::size_t>(e.button)];
      if (b.up) return false;  // released this frame: the new press waits for the next frame
      // Set after the check above, so a deferred press does not move the pointer a frame early.
      mousePosition_ = e.position;
      if (b.held) return true;
      b.held = b.down = true;
      // Touch and framePosition start at the same point, so movement begins at zero.
      if (standIn) touches_.push_back({{0, e.position, {}, TouchPhase::Began}, e.position});
      return true;
    }
    case InputEventType::MouseMove:
      mousePosition_ = e.position;
      if (!touchSupported_)
        if (TouchSlot* s = FindTouch(0); s && s->touch.phase != TouchPhase::Ended) MoveTouch(*s, e.position);
      return true;
    case InputEventType::MouseUp: {
      Button& b = mouse_[static_cast<std::size_t>(e.button)];
      mousePosition_ = e.position;
      // A release without a press moves the pointer but reports no up.
      if (!b.held) return true;
      b.held = false;
      b.up = true;
      if (standIn)
        if (TouchSlot* s = FindTouch(0)) {
          // Comes before the phase change: MoveTouch needs to see Began to leave the movement of a
          // brand-new touch at zero.
          MoveTouch(*s, e.position);
          s->touch.phase = TouchPhase::Ended;
        }
      return true;
    }
    default:
      return true;
  }
}

// Keeps one slot per finger and lets the leading finger also drive mouse button 0, so code written
// for the mouse works with touch.
bool InputModule::ApplyTouch(const InputEvent& e) {
  if (!touchSupported_) {
    WarnTouchIgnored();
    return true;
  }
  TouchSlot* s = FindTouch(e.fingerId);
  const bool ended = s && (s->touch.phase == TouchPhase::Ended || s->touch.phase == TouchPhase::Canceled);
  // Taken before the switch, because lifting the finger resets primaryFinger_ and the position
  // update at the end still has to know.
  const bool primary = e.fingerId == primaryFinger_;
  switch (e.type) {
    case InputEventType::TouchDown:
      if (ended) return false;  // the ended touch must be seen first
      if (s) {                  // a second down without an up: a move
        MoveTouch(*s, e.position);
      } else {
        // With the mouse released this frame, the finger takes the mouse over at the next frame.
        if (primaryFinger_ < 0 && !mouse_[0].up) {
          // Later fingers leave the mouse alone while this one is down.
          primaryFinger_ = e.fingerId;
          mouse_[0].held = mouse_[0].down = true;
        }
        touches_.push_back({{e.fingerId, e.position, {}, TouchPhase::Began}, e.position});
      }
      break;
    case InputEventType::TouchMove:
      // Movement of a finger that is unknown or has already lifted is consumed without effect.
      if (!s || ended) return true;
      MoveTouch(*s, e.position);
      break;
    case InputEventType::TouchUp:
    case InputEventType::TouchCancel:
      if (!s || ended) return true;
      MoveTouch(*s, e.position);
      s->touch.phase = e.type == InputEventType::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
      // A canceled touch releases the mouse button as well; otherwise it would stay held.
      if (primary) {
        primaryFinger_ = -1;
        mouse_[0].held = false;
        mouse_[0].up = true;
      }
      break;
    default:
      break;
  }
  // The second test covers a finger that became the leader in this very call.
  if (primary || primaryFinger_ == e.fingerId) mousePosition_ = e.position;
  return true;
}

bool InputModule::ApplyKey(const InputEvent& e) {
  // Rejected before indexing keys_; as a result the slot of KeyCode::None is never pressed.
  if (e.key == KeyCode::None || e.key >= KeyCode::Count) return true;
  Button& k = keys_[static_cast<std::size_t>(e.key)];
  if (e.type == InputEventType::KeyDown) {
    if (k.up) return false;
    if (!k.held) k.held = k.down = true;  // key repeat changes nothing
  } else if (k.held) {
    // The down flag is left set, so a key pressed and released within one frame reports both down
    // and up, with held false.
    k.held = false;
    k.up = true;
  }
  return true;
}

// An axis keeps its last value until the next event for it; buttons follow the same press and
// release rules as keys.
bool InputModule::ApplyGamepad(const InputEvent& e) {
  if (e.type == InputEventType::GamepadAxisMotion) {
    // NaN must be stopped here, as std::clamp would pass it through.
    if (e.axis >= GamepadAxis::Count || std::isnan(e.axisValue)) return true;
    const bool trigger = e.axis == GamepadAxis::LeftTrigger || e.axis == GamepadAxis::RightTrigger;
    // Triggers rest at 0 and sticks at the centre: -0.2 becomes 0 for a trigger and stays -0.2 for
    // a stick, while 1.3 becomes 1 for both.
    axes_[static_cast<std::size_t>(e.axis)] = std::clamp(e.axisValue, trigger ? 0.0f : -1.0f, 1.0f);
    return true;
  }
  if (e.padButton >= GamepadButton::Count) return true;
  Button& b = pad_[static_cast<std::size_t>(e.padButton)];
  if (e.type == InputEventType::GamepadButtonDown) {
    if (b.up) return false;  // released this frame: the new press waits for the next frame
    if (!b.held) b.held = b.down = true;
  } else if (b.held) {
    b.held = false;
    b.up = true;
  }
  return true;
}

void InputModule::WarnTouchIgnored() {
  if (warnedTouchIgnored_) return;
  // Set once and not reset here, so a stream of touch events logs a single line.
  warnedTouchIgnored_ = true;
  Debug::LogWarning(
      "Touch events are ignored: touch input is not supported on this device (the mouse stands in for touch "
      "0)");
}

// The index is a place in this frame's list, not a finger id, and it can shift when ended touches
// are removed. A bad index logs an error and returns a canceled touch with finger id -1.
Touch InputModule::GetTouch(int index) const {
  if (index < 0 || index >= touchCount()) {
    Debug::LogError("Input.GetTouch(" + std::to_string(index) + "): index out of bounds, " +
                    std::to_string(touchCount()) + " touches in this frame");
    return {-1, {}, {}, TouchPhase::Canceled};
  }
  return touches_[static_cast<std::size_t>(index)].touch;
}

// A button number out of range reads as not pressed; the two methods below do the same.
bool InputModule::GetMouseButtonDown(int button) const {
  return button >= 0 && button < kMouseButtons && mouse_[static_cast<std::size_t>(button)].down;
}
bool InputModule::GetMouseButton(int button) const {
  return button >= 0 && button < kMouseButtons && mouse_[static_cast<std::size_t>(button)].held;
}
bool InputModule::GetMouseButtonUp(int button) const {
  return button >= 0 && button < kMouseButtons && mouse_[static_cast<std::size_t>(button)].up;
}

float InputModule::GetAxis(std::string_view name) {
  if (name == "Mouse ScrollWheel") return wheel_;
  // Remembers names already reported, so code that reads an axis every frame warns once per name.
  if (warnedAxes_.find(name) == warnedAxes_.end()) {
    warnedAxes_.emplace(name);
    Debug::LogWarning("Input axis '" + std::string(name) + "' is not set up; it reads 0");
  }
  return 0;
}

// A code past the end yields a shared button that is never pressed, so callers can read the flags
// without checking.
const InputModule::Button& InputModule::Key(KeyCode key) const {
  static const Button kNone;
  return key < KeyCode::Count ? keys_[static_cast<std::size_t>(key)] : kNone;
}

const InputModule::Button& InputModule::Pad(GamepadButton button) const {
  static const Button kNone;
  return button < GamepadButton::Count ? pad_[static_cast<std::size_t>(button)] : kNone;
}

float InputModule::GetGamepadAxis(GamepadAxis axis) const {
  return axis < GamepadAxis::Count ? axes_[static_cast<std::size_t>(axis)] : 0.0f;
}

// Fills parts with pointers to the live button states and returns how many: four for "Submit", two
// for "Cancel", zero for an unknown name. The entries past that count are not set, so callers must
// stop there. The pointers are writable, which UseButtonDown relies on.
int InputModule::VirtualParts(std::string_view name, Button* parts[kMaxVirtualParts]) {
  for (const VirtualButton& v : kVirtualButtons) {
    if (v.name != name) continue;
    int n = 0;
    for (KeyCode k : v.keys)
      if (k != KeyCode::None) parts[n++] = &keys_[static_cast<std::size_t>(k)];
    parts[n++] = &pad_[static_cast<std::size_t>(v.pad)];
    return n;
  }
  if (warnedButtons_.find(name) == warnedButtons_.end()) {
    warnedButtons_.emplace(name);
    Debug::LogWarning("Input button '" + std::string(name) + "' is not set up; it reads false");
  }
  return 0;
}

// True when one of the parts went down this frame, even if another was already held: pressing
// Space while Return is held counts as a new "Submit". For an unknown name the range is empty and
// the result false.
bool InputModule::GetButtonDown(std::string_view name) {
  Button* parts[kMaxVirtualParts];
  const int n = VirtualParts(name, parts);
  return std::any_of(parts, parts + n, [](const Button* b) { return b->down; });
}

bool InputModule::GetButton(std::string_view name) {
  Button* parts[kMaxVirtualParts];
  const int n = VirtualParts(name, parts);
  return std::any_of(parts, parts + n, [](const Button* b) { return b->held; });
}

// One part released is enough, even while another is still held.
bool InputModule::GetButtonUp(std::string_view name) {
  Button* parts[kMaxVirtualParts];
  const int n = VirtualParts(name, parts);
  return std::any_of(parts, parts + n, [](const Button* b) { return b->up; });
}

// Consumes the press for the rest of the frame. The flags belong to the keys themselves, so
// GetKeyDown and anyKeyDown no longer see it either; held and up are untouched.
void InputModule::UseButtonDown(std::string_view name) {
  Button* parts[kMaxVirtualParts];
  const int n = VirtualParts(name, parts);
  for (int i = 0; i < n; ++i) parts[i]->down = false;
}

// Counts keys, mouse buttons and controller buttons, not sticks or triggers. The leading finger
// counts too, through mouse button 0.
bool InputModule::anyKey() const {
  const auto held = [](const Button& b) { return b.held; };
  return std::any_of(keys_.begin(), keys_.end(), held) || std::any_of(mouse_.begin(), mouse_.end(), held) ||
         std::any_of(pad_.begin(), pad_.end(), held);
}

bool InputModule::anyKeyDown() const {
  const auto down = [](const Button& b) { return b.down; };
  return std::any_of(keys_.begin(), keys_.end(), down) || std::any_of(mouse_.begin(), mouse_.end(), down) ||
         std::any_of(pad_.begin(), pad_.end(), down);
}

// Can be called repeatedly: an input module already in the runtime is returned instead of a second
// one being added.
InputModule& InstallInput(Runtime& runtime) {
  if (InputModule* m = runtime.GetModule<InputModule>()) return *m;
  return runtime.AddModule<InputModule>();
}

// ---------------------------------------------------------------------------------------------
// Facade

namespace Input {
// Like the functions after it, looks up the module at each call, so it follows a change of the
// current runtime. Without a module it reports no input.
int touchCount() {
  const InputModule* m = CurrentInput();
  return m ? m->touchCount() : 0;
}
Touch GetTouch(int index) {
  if (const InputModule* m = CurrentInput()) return m->GetTouch(index);
  // Logged apart from a bad index, since the cause is a missing module; the returned touch is the
  // same.
  Debug::LogError("Input.GetTouch(" + std::to_string(index) + "): no input is installed");
  return {-1, {}, {}, TouchPhase::Canceled};
}
bool touchSupported() {
  const InputModule* m = CurrentInput();
  return m && m->touchSupported();
}
Vector3 mousePosition() {
  const InputModule* m = CurrentInput();
  return m ? m->mousePosition() : Vector3{};
}
bool GetMouseButtonDown(int button) {
  const InputModule* m = CurrentInput();
  return m && m->GetMouseButtonDown(button);
}
bool GetMouseButton(int button) {
  const InputModule* m = CurrentInput();
  return m && m->GetMouseButton(button);
}
bool GetMouseButtonUp(int button) {
  const InputModule* m = CurrentInput();
  return m && m->GetMouseButtonUp(button);
}
Vector2 mouseScrollDelta() {
  const InputModule* m = CurrentInput();
  return m ? m->mouseScrollDelta() : Vector2{};
}
float GetAxis(std::string_view name) {
  // Not const, because reading an unknown axis records its name; the virtual button functions need
  // this too.
  InputModule* m = CurrentInput();
  return m ? m->GetAxis(name) : 0.0f;
}
bool GetKeyDown(KeyCode key) {
  const InputModule* m = CurrentInput();
  return m && m->GetKeyDown(key);
}
bool GetKey(KeyCode key) {
  const InputModule* m = CurrentInput();
  return m && m->GetKey(key);
}
bool GetKeyUp(KeyCode key) {
  const InputModule* m = CurrentInput();
  return m && m->GetKeyUp(key);
}
bool anyKey() {
  const InputModule* m = CurrentInput();
  return m && m->anyKey();
}
bool anyKeyDown() {
  const InputModule* m = CurrentInput();
  return m && m->anyKeyDown();
}
bool GetGamepadButtonDown(GamepadButton button) {
  const InputModule* m = CurrentInput();
  return m && m->GetGamepadButtonDown(button);
}
bool GetGamepadButton(GamepadButton button) {
  const InputModule* m = CurrentInput();
  return m && m->GetGamepadButton(button);
}
bool GetGamepadButtonUp(GamepadButton button) {
  const InputModule* m = CurrentInput();
  return m && m->GetGamepadButtonUp(button);
}
float GetGamepadAxis(GamepadAxis axis) {
  const InputModule* m = CurrentInput();
  return m ? m->GetGamepadAxis(axis) : 0.0f;
}
bool GetButtonDown(std::string_view name) {
  InputModule* m = CurrentInput();
  return m && m->GetButtonDown(name);
}
bool GetButton(std::string_view name) {
  InputModule* m = CurrentInput();
  return m && m->GetButton(name);
}
bool GetButtonUp(std::string_view name) {
  InputModule* m = CurrentInput();
  return m && m->GetButtonUp(name);
}
void UseButtonDown(std::string_view name) {
  if (InputModule* m = CurrentInput()) m->UseButtonDown(name);
}
InputDevice lastDevice() {
  InputModule* m = CurrentInput();
  // Pointer is the answer when no input is installed.
  return m ? m->lastDevice() : InputDevice::Pointer;
}
std::string_view inputString() {
  const InputModule* m = CurrentInput();
  return m ? m->inputString() : std::string_view();
}
bool textEditing() {
  const InputModule* m = CurrentInput();
  return m && m->textEditing();
}
}  // namespace Input

}  // namespace engine
