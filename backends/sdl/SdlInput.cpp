/*
 * Turns each SDL event into zero or more engine InputEvents appended to the caller's vector.
 * Translate picks a handler by event type; the handler converts the coordinates or codes, updates
 * the record of what is held, then appends. That record is what lets a release without a known
 * press be dropped, and what ReleaseAll and Release walk to send the missing releases. Geometry
 * and touch support need to be set before pointer events are translated, and StartControllers has
 * to succeed before an added controller is opened.
 */
#include "backends/sdl/SdlInput.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace backends::sdl {

using engine::InputEvent;
using engine::InputEventType;
using engine::KeyCode;

namespace {

// One row of the table KeyFromSdl searches: an SDL key code and the engine key it stands for.
struct KeyPair {
  SDL_Keycode sdl;
  KeyCode key;
};

// Keys whose codes don't lie in a run that KeyFromSdl can convert by arithmetic. The first
// matching row wins, and two SDL keys may share an engine key, as Escape does here.
constexpr KeyPair kKeys[] = {
    {SDLK_ESCAPE, KeyCode::Escape},
    {SDLK_AC_BACK, KeyCode::Escape},
    {SDLK_SPACE, KeyCode::Space},
    {SDLK_RETURN, KeyCode::Return},
    {SDLK_BACKSPACE, KeyCode::Backspace},
    {SDLK_TAB, KeyCode::Tab},
    {SDLK_DELETE, KeyCode::Delete},
    {SDLK_INSERT, KeyCode::Insert},
    {SDLK_HOME, KeyCode::Home},
    {SDLK_END, KeyCode::End},
    {SDLK_PAGEUP, KeyCode::PageUp},
    {SDLK_PAGEDOWN, KeyCode::PageDown},
    {SDLK_UP, KeyCode::UpArrow},
    {SDLK_DOWN, KeyCode::DownArrow},
    {SDLK_LEFT, KeyCode::LeftArrow},
    {SDLK_RIGHT, KeyCode::RightArrow},
    {SDLK_LSHIFT, KeyCode::LeftShift},
    {SDLK_RSHIFT, KeyCode::RightShift},
    {SDLK_LCTRL, KeyCode::LeftControl},
    {SDLK_RCTRL, KeyCode::RightControl},
    {SDLK_LALT, KeyCode::LeftAlt},
    {SDLK_RALT, KeyCode::RightAlt},
    {SDLK_MINUS, KeyCode::Minus},
    {SDLK_EQUALS, KeyCode::Equals},
    {SDLK_LEFTBRACKET, KeyCode::LeftBracket},
    {SDLK_RIGHTBRACKET, KeyCode::RightBracket},
    {SDLK_SEMICOLON, KeyCode::Semicolon},
    {SDLK_QUOTE, KeyCode::Quote},
    {SDLK_COMMA, KeyCode::Comma},
    {SDLK_PERIOD, KeyCode::Period},
    {SDLK_SLASH, KeyCode::Slash},
    {SDLK_BACKSLASH, KeyCode::Backslash},
    {SDLK_BACKQUOTE, KeyCode::BackQuote},
    {SDLK_KP_ENTER, KeyCode::KeypadEnter},
};

// SDL numbers the buttons left 1, middle 2, right 3, while the engine's order is left 0, right 1,
// middle 2, so subtracting one would swap the last two. The result indexes mouseHeld_, so it has
// to stay below kMouseButtons; -1 marks a button with no engine index and must be checked before
// indexing.
int MouseButtonIndex(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

// Raises every size to at least 1, so a window reported with zero width or height cannot make
// WindowToScreen divide by zero. Positions already stored, such as mouseLast_, are not converted
// again.
void SdlInputTranslator::SetGeometry(const Geometry& geometry) {
  geometry_ = geometry;
  geometry_.windowWidth = std::max(geometry_.windowWidth, 1);
  geometry_.windowHeight = std::max(geometry_.windowHeight, 1);
  geometry_.drawableWidth = std::max(geometry_.drawableWidth, 1);
  geometry_.drawableHeight = std::max(geometry_.drawableHeight, 1);
}

// With an 800x600 window and a 1600x1200 drawable both scales are 2, so the point (100, 50)
// becomes (200, 1200 - 100) = (200, 1100).
engine::Vector2 SdlInputTranslator::WindowToScreen(float x, float y) const {
  const float sx = static_cast<float>(geometry_.drawableWidth) / static_cast<float>(geometry_.windowWidth);
  const float sy = static_cast<float>(geometry_.drawableHeight) / static_cast<float>(geometry_.windowHeight);
  return {x * sx, static_cast<float>(geometry_.drawableHeight) - y * sy};
}

// The window size plays no part here, as the input is already a fraction: with a 1600x1200
// drawable, (0.25, 0.25) becomes (400, 1200 - 300) = (400, 900).
engine::Vector2 SdlInputTranslator::TouchToScreen(float x, float y) const {
  const float w = static_cast<float>(geometry_.drawableWidth),
              h = static_cast<float>(geometry_.drawableHeight);
  return {x * w, h - y * h};
}

// Letters, digits and F1 to F12 have consecutive SDL codes and are converted by their offset:
// SDLK_d is 3 past SDLK_a, giving KeyCode::A + 3. This holds only while the engine's enumerators
// for each of these runs are consecutive and in the same order.
KeyCode SdlInputTranslator::KeyFromSdl(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
  for (const KeyPair& k : kKeys)
    if (k.sdl == key) return k.key;
  return KeyCode::None;
}

// Counts the used slots, since released ones stay in fingers_ and its size would be too high.
int SdlInputTranslator::fingersDown() const {
  return static_cast<int>(
      std::count_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.used; }));
}

// Returns the slot index, which is also the engine finger id, or -1. The used test matters because
// a released slot keeps its old SDL ids and would otherwise still match.
int SdlInputTranslator::FindFinger(SDL_TouchID touch, SDL_FingerID finger) const {
  for (std::size_t i = 0; i < fingers_.size(); ++i)
    if (fingers_[i].used && fingers_[i].touch == touch && fingers_[i].finger == finger)
      return static_cast<int>(i);
  return -1;
}

// Appends to out without clearing it, so one vector can gather the events of a whole frame in
// order.
void SdlInputTranslator::Translate(const SDL_Event& event, std::vector<InputEvent>& out) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      TranslateMouse(event, out);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      TranslateFinger(event, out);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      TranslateKey(event, out);
      break;
    case SDL_TEXTINPUT:
      // What the layout and the input method typed, UTF-8 (the keys came as key events already).
      for (const InputEvent& e : engine::TextEvents(event.text.text)) out.push_back(e);
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
      TranslateController(event, out);
      break;
    default:
      break;
  }
}

void SdlInputTranslator::TranslateMouse(const SDL_Event& event, std::vector<InputEvent>& out) {
  if (touchSupported_) return;
  switch (event.type) {
    case SDL_MOUSEMOTION: {
      mouseLast_ = WindowToScreen(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
      out.push_back({.type = InputEventType::MouseMove, .position = mouseLast_});
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int button = MouseButtonIndex(event.button.button);
      // Leaves before mouseHeld_ is indexed with -1.
      if (button < 0) return;
      mouseLast_ = WindowToScreen(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      // Also drops the real release that arrives after ReleaseAll has already sent one.
      if (!down && !mouseHeld_[button]) return;  // a press that went to another window
      mouseHeld_[button] = down;
      out.push_back({.type = down ? InputEventType::MouseDown : InputEventType::MouseUp,
                     .position = mouseLast_,
                     .button = button});
      break;
    }
    case SDL_MOUSEWHEEL: {
      // preciseY may be a fraction of a notch, so smooth scrolling is kept; a full notch of 1.0 is
      // sent as 0.1.
      float y = event.wheel.preciseY;
      // Undoes the reversed sign SDL reports for flipped scrolling, so the engine sees one
      // convention.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
      // A purely sideways scroll has no vertical part and sends nothing.
      if (y == 0) return;
      out.push_back({.type = InputEventType::Wheel, .position = mouseLast_, .wheel = 0.1f * y});
      break;
    }
    default:
      break;
  }
}

void SdlInputTranslator::TranslateFinger(const SDL_Event& event, std::vector<InputEvent>& out) {
  if (!touchSupported_) return;
  const SDL_TouchFingerEvent& f = event.tfinger;
  const engine::Vector2 at = TouchToScreen(f.x, f.y);
  // Looked up before the switch because each case depends on whether the finger is already
  // tracked; a press of a tracked finger keeps its id.
  int id = FindFinger(f.touchId, f.fingerId);
  switch (event.type) {
    case SDL_FINGERDOWN: {
      if (id < 0) {
        auto freeSlot =
            std::find_if(fingers_.begin(), fingers_.end(), [](const Finger& s) { return !s.used; });
        // The list grows only when no slot is free. With fingers 0, 1 and 2 down, lifting 1 frees
        // its slot, and the next press gets id 1 again. Slots are never erased, since that would
        // shift the ids of fingers still down.
        if (freeSlot == fingers_.end()) freeSlot = fingers_.insert(fingers_.end(), Finger{});
        *freeSlot = {f.touchId, f.fingerId, true, at};
        id = static_cast<int>(freeSlot - fingers_.begin());
      }
      out.push_back({.type = InputEventType::TouchDown, .fingerId = id, .position = at});
      break;
    }
    case SDL_FINGERMOTION:
      if (id < 0) return;  // its press went elsewhere
      // Kept so that ReleaseAll can cancel the touch where it was last seen.
      fingers_[static_cast<std::size_t>(id)].last = at;
      out.push_back({.type = InputEventType::TouchMove, .fingerId = id, .position = at});
      break;
    case SDL_FINGERUP:
      if (id < 0) return;
      // Frees the id for the next press; the event below still carries it.
      fingers_[static_cast<std::size_t>(id)].used = false;
      out.push_back({.type = InputEventType::TouchUp, .fingerId = id, .position = at});
      break;
    default:
      break;
  }
}

void SdlInputTranslator::TranslateKey(const SDL_Event& event, std::vector<InputEvent>& out) {
  if (event.key.repeat) return;
  const KeyCode key = KeyFromSdl(event.key.keysym.sym);
  if (key == KeyCode::None) return;
  // Held keys are stored as engine codes, so two SDL keys mapped to one KeyCode share a single
  // entry.
  auto held = std::find(keysHeld_.begin(), keysHeld_.end(), key);
  if (event.type == SDL_KEYDOWN) {
    if (held == keysHeld_.end()) keysHeld_.push_back(key);
    out.push_back({.type = InputEventType::KeyDown, .key = key});
  } else {
    if (held == keysHeld_.end()) return;  // pressed while another window had the keyboard
    keysHeld_.erase(held);
    out.push_back({.type = InputEventType::KeyUp, .key = key});
  }
}

// Clears each record as its release is sent, so a second call adds nothing and the real releases
// that SDL delivers later are dropped by the handlers. Controllers stay open and listed; only
// their held buttons and axes are reset.
void SdlInputTranslator::ReleaseAll(std::vector<InputEvent>& out) {
  for (int b = 0; b < engine::InputModule::kMouseButtons; ++b) {
    if (!mouseHeld_[b]) continue;
    mouseHeld_[b] = false;
    out.push_back({.type = InputEventType::MouseUp, .position = mouseLast_, .button = b});
  }
  for (std::size_t i = 0; i < fingers_.size(); ++i) {
    if (!fingers_[i].used) continue;
    fingers_[i].used = false;
    // A cancel rather than a TouchUp, so the engine can tell an interrupted touch from a lifted
    // finger.
    out.push_back(
        {.type = InputEventType::TouchCancel, .fingerId = static_cast<int>(i), .position = fingers_[i].last});
  }
  for (KeyCode k : keysHeld_) out.push_back({.type = InputEventType::KeyUp, .key = k});
  keysHeld_.clear();
  for (Controller& c : controllers_) Release(c, out);
}

// ---------------------------------------------------------------------------------------------
// Game controllers

namespace {

// An empty result means the engine has no such button, and the caller drops the event.
std::optional<engine::GamepadButton> ButtonFromSdl(Uint8 button) {
  using engine::GamepadButton;
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return GamepadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
      return GamepadButton::B;
    case SDL_CONTROLLER_BUTTON_X:
      return GamepadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
      return GamepadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK:
      return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE:
      return GamepadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START:
      return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return GamepadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return GamepadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return GamepadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return GamepadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return GamepadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return GamepadButton::DpadRight;
    default:
      return std::nullopt;
  }
}

/// The engine's axis and value of an SDL axis event: sticks turned y-up, triggers 0..1.
std::optional<std::pair<engine::GamepadAxis, float>> AxisFromSdl(Uint8 axis, Sint16 raw) {
  using engine::GamepadAxis;
  // The raw range is lopsided: -32768 / 32767 is slightly below -1, so it is clamped to keep both
  // directions within -1..1.
  const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      return std::pair{GamepadAxis::LeftX, v};
    case SDL_CONTROLLER_AXIS_LEFTY:
      return std::pair{GamepadAxis::LeftY, -v};
    case SDL_CONTROLLER_AXIS_RIGHTX:
      return std::pair{GamepadAxis::RightX, v};
    case SDL_CONTROLLER_AXIS_RIGHTY:
      return std::pair{GamepadAxis::RightY, -v};
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
      return std::pair{GamepadAxis::LeftTrigger, std::max(v, 0.0f)};
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
      return std::pair{GamepadAxis::RightTrigger, std::max(v, 0.0f)};
    default:
      return std::nullopt;
  }
}

}  // namespace

// Calls into SDL to close the controllers, so the translator should be destroyed before SDL_Quit.
SdlInputTranslator::~SdlInputTranslator() {
  StopControllers();
}

// Calling it again after success does nothing, which keeps one subsystem start paired with the one
// stop in StopControllers.
bool SdlInputTranslator::StartControllers(std::string& error) {
  if (controllersStarted_) return true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    error = SDL_GetError();
    return false;
  }
  controllersStarted_ = true;
  return true;
}

// Handles are closed before the subsystem that owns them is stopped. No events are sent, so
// whatever was still held is simply forgotten; a caller that needs the releases calls ReleaseAll
// first. Calling it twice is harmless because the list is empty and the flag cleared.
void SdlInputTranslator::StopControllers() {
  for (Controller& c : controllers_)
    if (c.handle) SDL_GameControllerClose(c.handle);
  controllers_.clear();
  if (controllersStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  controllersStarted_ = false;
}

// Finds the entry by instance id or adds one with no handle, so events of a controller not opened
// here are still tracked. The reference points into controllers_ and is good only until that
// vector next changes.
SdlInputTranslator::Controller& SdlInputTranslator::ControllerFor(SDL_JoystickID id) {
  for (Controller& c : controllers_)
    if (c.id == id) return c;
  controllers_.push_back({.id = id});
  return controllers_.back();
}

void SdlInputTranslator::Release(Controller& c, std::vector<InputEvent>& out) {
  for (engine::GamepadButton b : c.held)
    out.push_back({.type = InputEventType::GamepadButtonUp, .padButton = b});
  c.held.clear();
  for (int a = 0; a < static_cast<int>(engine::GamepadAxis::Count); ++a) {
    if (c.axes[a] == 0) continue;
    c.axes[a] = 0;
    // axisValue is not set, so this reports a centred axis only while InputEvent's default for it
    // is 0.
    out.push_back({.type = InputEventType::GamepadAxisMotion, .axis = static_cast<engine::GamepadAxis>(a)});
  }
}

void SdlInputTranslator::TranslateController(const SDL_Event& event, std::vector<InputEvent>& out) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      if (!controllersStarted_) return;
      // `which` is a device index here; the controller is known by its instance id from now on.
      SDL_GameController* handle = SDL_GameControllerOpen(event.cdevice.which);
      if (!handle) return;
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle));
      Controller& c = ControllerFor(id);
      // SDL counts the opens of a controller, so closing the second one only gives back the extra
      // count and the stored handle stays valid.
      if (c.handle)
        SDL_GameControllerClose(handle);  // reported twice (present at start and announced)
      else
        c.handle = handle;
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = std::find_if(controllers_.begin(), controllers_.end(),
                             [&](const Controller& c) { return c.id == event.cdevice.which; });
      if (it == controllers_.end()) return;
      // Has to come before the erase, which destroys the record of held buttons and axes that the
      // releases are made from.
      Release(*it, out);
      if (it->handle) SDL_GameControllerClose(it->handle);
      controllers_.erase(it);
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const auto button = ButtonFromSdl(event.cbutton.button);
      // Returns before ControllerFor, so an unmapped button doesn't create an entry.
      if (!button) return;
      Controller& c = ControllerFor(event.cbutton.which);
      auto held = std::find(c.held.begin(), c.held.end(), *button);
      if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        if (held == c.held.end()) c.held.push_back(*button);
        out.push_back({.type = InputEventType::GamepadButtonDown, .padButton = *button});
      } else {
        if (held == c.held.end()) return;
        c.held.erase(held);
        out.push_back({.type = InputEventType::GamepadButtonUp, .padButton = *button});
      }
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const auto axis = AxisFromSdl(event.caxis.axis, event.caxis.value);
      if (!axis) return;
      Controller& c = ControllerFor(event.caxis.which);
      float& last = c.axes[static_cast<int>(axis->first)];
      // Compares the converted value, so raw changes that end up equal send nothing: a resting
      // trigger going from 0 to -5 is 0 both times.
      if (last == axis->second) return;
      last = axis->second;
      out.push_back(
          {.type = InputEventType::GamepadAxisMotion, .axis = axis->first, .axisValue = axis->second});
      break;
    }
    default:
      break;
  }
}

}  // namespace backends::sdl
