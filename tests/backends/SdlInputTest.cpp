// SDL events to engine input events: the y-flip to a lower-left origin, high-DPI scaling, pointer
// policy (touch or mouse), finger id mapping, keys and wheel, and the release of held input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "backends/sdl/SdlInput.h"

namespace {

using backends::sdl::SdlInputTranslator;
using engine::InputEvent;
using engine::InputEventType;
using engine::KeyCode;

// Feeds SDL events to an input translator and compares the engine events that come out, without a
// window or a backend. Small builders make zeroed SDL events with just the fields a test needs,
// and the fixture passes them on one at a time. The translator remembers which buttons, keys,
// fingers and controllers are held, so the order of events within a test matters: a release counts
// only after its press. One test goes through SDL's real event queue with a virtual controller.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}

// Positions are fractions of the window from 0 to 1, not pixels. A finger is identified by device
// and finger id together, so the device has a default that a test can change.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID touch = 7) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = touch;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// A non-zero repeat marks the events SDL sends while a key stays down.
SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat;
  return e;
}

// The geometry gives the window's size first and the drawable's second. By default they are equal,
// so one window point is one pixel.
struct Fixture {
  SdlInputTranslator t;
  std::vector<InputEvent> out;
  explicit Fixture(SdlInputTranslator::Geometry g = {540, 960, 540, 960}, bool touch = false) {
    t.SetGeometry(g);
    t.SetTouchSupported(touch);
  }
  // Empties the list first, so the result belongs to this event alone. What the translator holds
  // carries over from call to call.
  std::vector<InputEvent> Feed(const SDL_Event& e) {
    out.clear();
    t.Translate(e, out);
    return out;
  }
};

TEST(SdlInput, WindowPointsBecomeDrawablePixelsWithTheOriginAtTheLowerLeft) {
  struct Case {
    SdlInputTranslator::Geometry g;
    float x, y;
    engine::Vector2 expected;
  };
  // For a window of 540x960 with a drawable of 1080x1920 the scale is 2: the point (270, 480)
  // becomes (540, 960) pixels from the top, and 1920 - 960 puts y at 960 from the bottom.
  const Case cases[] = {
      {{540, 960, 540, 960}, 0, 0, {0, 960}},      // top-left corner of the window
      {{540, 960, 540, 960}, 540, 960, {540, 0}},  // bottom-right
      {{540, 960, 540, 960}, 100, 900, {100, 60}},
      {{540, 960, 1080, 1920}, 270, 480, {540, 960}},  // high-DPI: twice the pixels
      {{540, 960, 1080, 1920}, 10, 0, {20, 1920}},
  };
  for (const Case& c : cases) {
    SdlInputTranslator t;
    t.SetGeometry(c.g);
    const engine::Vector2 p = t.WindowToScreen(c.x, c.y);
    EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.x << "," << c.y;
  }
  SdlInputTranslator t;
  t.SetGeometry({540, 960, 1080, 1920});
  // Touch fractions are scaled by the drawable, not the window: 0.25 * 1080 = 270, and (1 - 0.75)
  // * 1920 = 480.
  const engine::Vector2 touch = t.TouchToScreen(0.25f, 0.75f);
  EXPECT_FLOAT_EQ(touch.x, 270);
  EXPECT_FLOAT_EQ(touch.y, 480);
}

TEST(SdlInput, MouseButtonsMoveAndWheelWithoutTouch) {
  Fixture f({540, 960, 1080, 1920});
  auto down = f.Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 200));
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].type, InputEventType::MouseDown);
  EXPECT_EQ(down[0].button, 0);
  EXPECT_FLOAT_EQ(down[0].position.x, 200);
  // 200 points are 400 pixels below the top, so y is 1520 from the bottom.
  EXPECT_FLOAT_EQ(down[0].position.y, 1920 - 400);

  // SDL numbers the middle button 2 and the right one 3, while the engine has right as 1 and
  // middle as 2, so the mapping is not a plain subtraction. Extra buttons have no engine number
  // and give no event.
  EXPECT_EQ(f.Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_RIGHT))[0].button, 1);
  EXPECT_EQ(f.Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_MIDDLE))[0].button, 2);
  EXPECT_TRUE(f.Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_X1)).empty());

  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 10;
  motion.motion.y = 20;
  auto moved = f.Feed(motion);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].type, InputEventType::MouseMove);
  EXPECT_FLOAT_EQ(moved[0].position.y, 1920 - 40);

  // The left button is still held from the first press; the other buttons in between do not
  // disturb it.
  auto up = f.Feed(MouseButton(SDL_MOUSEBUTTONUP, 100, 200));
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].type, InputEventType::MouseUp);
  // A release whose press went to another window is not news to the engine.
  EXPECT_TRUE(f.Feed(MouseButton(SDL_MOUSEBUTTONUP, 100, 200)).empty());

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.preciseY = 2;
  wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  // One unit of SDL wheel travel is 0.1 for the engine, so 2 gives 0.2. A flipped direction
  // changes the sign. Using at(0) makes a missing event fail the test instead of reading past the
  // end.
  EXPECT_FLOAT_EQ(f.Feed(wheel).at(0).wheel, 0.2f);
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  EXPECT_FLOAT_EQ(f.Feed(wheel).at(0).wheel, -0.2f);

  // Without touch support the fingers are ignored, and the mouse SDL makes from a touch is used.
  EXPECT_TRUE(f.Feed(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f)).empty());
  EXPECT_EQ(f.Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)).size(), 1u);
}

TEST(SdlInput, FingersGetSmallReusedIdsAndTheMouseIsDroppedWhereTouchIsSupported) {
  Fixture f({540, 960, 540, 960}, /*touch=*/true);
  // Both the mouse SDL makes from a touch and a real mouse are dropped; with the first let
  // through, one tap would arrive twice.
  EXPECT_TRUE(f.Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)).empty());
  EXPECT_TRUE(f.Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5)).empty());

  // The SDL id does not fit in 32 bits, yet the engine gets 0, the lowest free id. Its y is (1 -
  // 0.25) * 960 = 720.
  auto a = f.Feed(Finger(SDL_FINGERDOWN, 9000000001, 0.5f, 0.25f));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].type, InputEventType::TouchDown);
  EXPECT_EQ(a[0].fingerId, 0);
  EXPECT_FLOAT_EQ(a[0].position.x, 270);
  EXPECT_FLOAT_EQ(a[0].position.y, 720);
  EXPECT_EQ(f.Feed(Finger(SDL_FINGERDOWN, 42, 0.1f, 0.1f)).at(0).fingerId, 1);
  // The same SDL finger id on another touch device is another finger.
  EXPECT_EQ(f.Feed(Finger(SDL_FINGERDOWN, 42, 0.1f, 0.1f, 8)).at(0).fingerId, 2);

  // Comes from the default device 7, so it must find id 1 and not the finger 42 of device 8, which
  // has id 2.
  auto moved = f.Feed(Finger(SDL_FINGERMOTION, 42, 0.2f, 0.1f));
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].type, InputEventType::TouchMove);
  EXPECT_EQ(moved[0].fingerId, 1);

  EXPECT_EQ(f.Feed(Finger(SDL_FINGERUP, 9000000001, 0.5f, 0.25f)).at(0).type, InputEventType::TouchUp);
  EXPECT_EQ(f.Feed(Finger(SDL_FINGERDOWN, 77, 0.3f, 0.3f)).at(0).fingerId, 0);  // the freed id first
  EXPECT_TRUE(f.Feed(Finger(SDL_FINGERMOTION, 123, 0.3f, 0.3f)).empty());       // never went down here
  // Fingers 42 on both devices and 77 are down; the unknown finger 123 has not been added by its
  // motion.
  EXPECT_EQ(f.t.fingersDown(), 3);
}

TEST(SdlInput, KeysMapToEngineKeyCodes) {
  struct Case {
    SDL_Keycode sdl;
    KeyCode key;
  };
  // Two SDL keys may share one engine key, as Escape and the Android back key do. A key without a
  // counterpart maps to None.
  const Case cases[] = {
      {SDLK_ESCAPE, KeyCode::Escape},
      {SDLK_AC_BACK, KeyCode::Escape},
      {SDLK_SPACE, KeyCode::Space},
      {SDLK_LSHIFT, KeyCode::LeftShift},
      {SDLK_c, KeyCode::C},
      {SDLK_b, KeyCode::B},
      {SDLK_a, KeyCode::A},
      {SDLK_z, KeyCode::Z},
      {SDLK_0, KeyCode::Alpha0},
      {SDLK_9, KeyCode::Alpha9},
      {SDLK_F1, KeyCode::F1},
      {SDLK_F12, KeyCode::F12},
      {SDLK_RETURN, KeyCode::Return},
      {SDLK_LEFT, KeyCode::LeftArrow},
      {SDLK_KP_ENTER, KeyCode::KeypadEnter},
      {SDLK_CAPSLOCK, KeyCode::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SdlInputTranslator::KeyFromSdl(c.sdl), c.key) << SDL_GetKeyName(c.sdl);

  Fixture f;
  auto down = f.Feed(Key(SDL_KEYDOWN, SDLK_ESCAPE));
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].type, InputEventType::KeyDown);
  EXPECT_EQ(down[0].key, KeyCode::Escape);
  // The key is still held, so a repeat is no new press; passing it on would report KeyDown again
  // while holding.
  EXPECT_TRUE(f.Feed(Key(SDL_KEYDOWN, SDLK_ESCAPE, /*repeat=*/1)).empty());
  EXPECT_EQ(f.Feed(Key(SDL_KEYUP, SDLK_ESCAPE)).at(0).type, InputEventType::KeyUp);
  EXPECT_TRUE(f.Feed(Key(SDL_KEYUP, SDLK_ESCAPE)).empty());
  // An unmapped key sends nothing at all, not an event carrying None.
  EXPECT_TRUE(f.Feed(Key(SDL_KEYDOWN, SDLK_CAPSLOCK)).empty());
}

// The which field is the controller's instance id; it keeps the held buttons of two controllers
// apart.
SDL_Event ControllerButton(Uint32 type, Uint8 button, SDL_JoystickID which = 3) {
  SDL_Event e{};
  e.type = type;
  e.cbutton.which = which;
  e.cbutton.button = button;
  return e;
}

SDL_Event ControllerAxis(Uint8 axis, Sint16 value, SDL_JoystickID which = 3) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = which;
  e.caxis.axis = axis;
  e.caxis.value = value;
  return e;
}

TEST(SdlInput, ControllerButtonsAndAxesBecomeEngineEventsAndALostControllerLetsGo) {
  using engine::GamepadAxis;
  using engine::GamepadButton;
  Fixture f;
  const std::pair<Uint8, GamepadButton> buttons[] = {
      {SDL_CONTROLLER_BUTTON_A, GamepadButton::A},
      {SDL_CONTROLLER_BUTTON_B, GamepadButton::B},
      {SDL_CONTROLLER_BUTTON_START, GamepadButton::Start},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, GamepadButton::DpadLeft}};
  // The loop leaves all four buttons down. Only B is released below, so three are still held when
  // the controller is removed.
  for (const auto& [sdl, engineButton] : buttons) {
    auto down = f.Feed(ControllerButton(SDL_CONTROLLERBUTTONDOWN, sdl));
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].type, InputEventType::GamepadButtonDown);
    EXPECT_EQ(down[0].padButton, engineButton);
  }
  auto up = f.Feed(ControllerButton(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_B));
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].type, InputEventType::GamepadButtonUp);
  EXPECT_TRUE(f.Feed(ControllerButton(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_X)).empty())
      << "a release of a button never seen down";

  // Sticks turn y up; triggers read 0..1; an unchanged value sends nothing.
  struct AxisCase {
    Uint8 sdl;
    Sint16 raw;
    GamepadAxis axis;
    float value;
  };
  // SDL's stick y grows downwards, so -32768 becomes 1 and 16384 becomes about -0.5. The tolerance
  // covers the uneven 16-bit range, whose ends are -32768 and 32767. Each value differs from rest,
  // so each must give exactly one event.
  for (const AxisCase& c :
       {AxisCase{SDL_CONTROLLER_AXIS_LEFTX, 32767, GamepadAxis::LeftX, 1.0f},
        AxisCase{SDL_CONTROLLER_AXIS_LEFTY, -32768, GamepadAxis::LeftY, 1.0f},
        AxisCase{SDL_CONTROLLER_AXIS_RIGHTY, 16384, GamepadAxis::RightY, -0.5f},
        AxisCase{SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, GamepadAxis::LeftTrigger, 1.0f}}) {
    auto moved = f.Feed(ControllerAxis(c.sdl, c.raw));
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].type, InputEventType::GamepadAxisMotion);
    EXPECT_EQ(moved[0].axis, c.axis);
    EXPECT_NEAR(moved[0].axisValue, c.value, 1e-3f);
  }
  // The left stick already stands at this value from the first case.
  EXPECT_TRUE(f.Feed(ControllerAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767)).empty());

  // Unplugged: the buttons it held come up and its axes go back to 0; a second controller is untouched.
  f.Feed(ControllerButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_Y, /*which=*/9));
  SDL_Event removed{};
  removed.type = SDL_CONTROLLERDEVICEREMOVED;
  // For a removal SDL gives the instance id here, the same number the button and axis events
  // carried.
  removed.cdevice.which = 3;
  const auto released = f.Feed(removed);
  // Counted instead of compared by index, so the test does not fix the order in which a controller
  // lets go.
  int ups = 0, zeroed = 0;
  for (const InputEvent& e : released) {
    ups += e.type == InputEventType::GamepadButtonUp ? 1 : 0;
    zeroed += e.type == InputEventType::GamepadAxisMotion && e.axisValue == 0 ? 1 : 0;
    EXPECT_NE(e.padButton, GamepadButton::Y);
  }
  EXPECT_EQ(ups, 3);     // A, Start, d-pad left
  EXPECT_EQ(zeroed, 4);  // the four axes moved above
  std::vector<InputEvent> all;
  f.t.ReleaseAll(all);
  // Only Y of controller 9 is left. A second release of anything from controller 3 would make the
  // list longer.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].padButton, GamepadButton::Y);
}

TEST(SdlInput, AControllerPluggedInLaterIsOpenedAndItsButtonsAndStickArrive) {
  // SDL's own virtual controller: hot-plugged, pressed and pulled out through SDL's game controller API.
  SdlInputTranslator t;
  std::string error;
  ASSERT_TRUE(t.StartControllers(error)) << error;
  std::vector<InputEvent> out;
  // Lets SDL collect device changes and virtual input, then drains the whole queue through the
  // translator. Output piles up over several calls until a test step clears it.
  auto pump = [&] {
    SDL_PumpEvents();
    for (SDL_Event e; SDL_PollEvent(&e);) t.Translate(e, out);
  };
  pump();
  // Real controllers may be connected to the machine, so later counts are compared with this one.
  // The pump before it has already taken in their arrival events.
  const int before = t.controllersOpen();
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  // Sets one bit for each button, meaning that all of them exist; the axis mask works the same
  // way. Six axes, for example, give (1 << 6) - 1 = 63.
  desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
  desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  desc.name = "test pad";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  pump();
  // The count rises only because the pump delivered SDL's arrival event and the translator opened
  // the controller on it.
  EXPECT_EQ(t.controllersOpen(), before + 1);

  // A handle of the test's own, used to press buttons on the virtual device; the translator opens
  // the controller separately.
  SDL_Joystick* joystick = SDL_JoystickOpen(index);
  ASSERT_TRUE(joystick) << SDL_GetError();
  out.clear();
  // Setting a virtual button or axis only changes the device. The events appear at the next pump.
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, SDL_JOYSTICK_AXIS_MAX);
  pump();
  // Searches the whole list, since other axes or real controllers may have sent events of their
  // own.
  auto has = [&](InputEventType type, auto&& match) {
    return std::any_of(out.begin(), out.end(),
                       [&](const InputEvent& e) { return e.type == type && match(e); });
  };
  EXPECT_TRUE(has(InputEventType::GamepadButtonDown,
                  [](const InputEvent& e) { return e.padButton == engine::GamepadButton::A; }));
  EXPECT_TRUE(has(InputEventType::GamepadAxisMotion, [](const InputEvent& e) {
    return e.axis == engine::GamepadAxis::LeftX && e.axisValue > 0.99f;
  }));

  // Pulled out while A is held: A comes up and the stick goes back to the middle.
  out.clear();
  // The test's handle is closed before the device is detached, so from then on only the translator
  // still has the controller open.
  SDL_JoystickClose(joystick);
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
  pump();
  EXPECT_EQ(t.controllersOpen(), before);
  EXPECT_TRUE(has(InputEventType::GamepadButtonUp,
                  [](const InputEvent& e) { return e.padButton == engine::GamepadButton::A; }));
  EXPECT_TRUE(has(InputEventType::GamepadAxisMotion, [](const InputEvent& e) {
    return e.axis == engine::GamepadAxis::LeftX && e.axisValue == 0;
  }));
  // Closes the controllers while the translator still exists, the counterpart of StartControllers
  // above.
  t.StopControllers();
}

TEST(SdlInput, ReleaseAllLetsGoOfEverythingHeld) {
  Fixture mouse;
  mouse.Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
  mouse.Feed(Key(SDL_KEYDOWN, SDLK_LSHIFT));
  mouse.Feed(Key(SDL_KEYDOWN, SDLK_c));
  std::vector<InputEvent> released;
  mouse.t.ReleaseAll(released);
  // One release for each thing held, the mouse first and then the keys.
  ASSERT_EQ(released.size(), 3u);
  EXPECT_EQ(released[0].type, InputEventType::MouseUp);
  // The release carries the pointer's last position: 960 - 10 = 950.
  EXPECT_FLOAT_EQ(released[0].position.y, 950);
  EXPECT_EQ(released[1].key, KeyCode::LeftShift);
  EXPECT_EQ(released[2].key, KeyCode::C);
  // The releases SDL sends later find nothing held.
  EXPECT_TRUE(mouse.Feed(MouseButton(SDL_MOUSEBUTTONUP, 10, 10)).empty());
  EXPECT_TRUE(mouse.Feed(Key(SDL_KEYUP, SDLK_c)).empty());

  Fixture touch({540, 960, 540, 960}, true);
  touch.Feed(Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
  // Emptied so that the count below covers the touch release alone.
  released.clear();
  touch.t.ReleaseAll(released);
  ASSERT_EQ(released.size(), 1u);
  // A held finger ends with a cancel and not with TouchUp, so the engine can tell an interrupted
  // touch from a lifted finger.
  EXPECT_EQ(released[0].type, InputEventType::TouchCancel);
  EXPECT_EQ(touch.t.fingersDown(), 0);
}

}  // namespace
