// Input state per frame, fed through the event queue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Input.h"

namespace {

namespace Input = engine::Input;
using engine::InputEventType;
using engine::KeyCode;
using engine::TouchPhase;
using engine::Vector2;

// Collects log lines for as long as it lives, so a test creates it just before the calls whose
// messages it counts. The destructor clears the sink rather than putting back an earlier one; two
// of these should not overlap.
class CaptureLog : public engine::LogSink {
 public:
  CaptureLog() { engine::Debug::SetSink(this); }
  ~CaptureLog() override { engine::Debug::SetSink(nullptr); }
  void Write(engine::LogLevel, std::string_view message, const engine::Object*) override {
    // The view is copied into a string, since its text need not outlive the call. The level is
    // dropped, so a count of lines covers messages of each kind.
    lines.emplace_back(message);
  }
  std::vector<std::string> lines;
};

class InputTest : public ::testing::Test {
 protected:
  engine::Runtime rt;
  // Declared after rt because members are initialised in that order and the module is installed
  // into the runtime.
  engine::InputModule& input = engine::InstallInput(rt);

  // Only queues the event; nothing shows in the Input functions until Frame() takes it from the
  // queue. The button is left at its default, which the mouse tests below read as button 0.
  void Send(InputEventType type, Vector2 at = {}, int finger = 0) {
    input.Enqueue({.type = type, .fingerId = finger, .position = at});
  }
  void Key(InputEventType type, KeyCode key) { input.Enqueue({.type = type, .key = key}); }
  void Frame() { rt.Frame(1.0f / 60.0f); }
};

TEST_F(InputTest, TheMouseStandsInForTouchZeroAcrossFrames) {
  // The mouse plays the part of a touch when touch is not supported, so the test first makes sure
  // of that.
  ASSERT_FALSE(Input::touchSupported());
  struct Step {
    InputEventType event;  // applied before the frame (MouseMove with no change: a still frame)
    Vector2 at;
    int touches;
    TouchPhase phase;
    Vector2 delta;
    bool down, held, up;
  };
  // The delta is measured from the position in the frame before: (130,240) less (100,200) is
  // (30,40), and the release at (135,240) still reports (5,0). The touch stays for the frame in
  // which it ends and is gone in the next, where the pointer goes on moving; the phase in that
  // last row is not read.
  const Step steps[] = {
      {InputEventType::MouseDown, {100, 200}, 1, TouchPhase::Began, {0, 0}, true, true, false},
      {InputEventType::MouseMove, {130, 240}, 1, TouchPhase::Moved, {30, 40}, false, true, false},
      {InputEventType::MouseMove, {130, 240}, 1, TouchPhase::Stationary, {0, 0}, false, true, false},
      {InputEventType::MouseUp, {135, 240}, 1, TouchPhase::Ended, {5, 0}, false, false, true},
      {InputEventType::MouseMove, {300, 300}, 0, TouchPhase::Ended, {0, 0}, false, false, false},
  };
  int frame = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("frame " + std::to_string(++frame));
    Send(s.event, s.at);
    Frame();
    ASSERT_EQ(Input::touchCount(), s.touches);
    // Without a touch there is nothing to read, and asking for an index out of range logs a
    // message.
    if (s.touches == 1) {
      const engine::Touch t = Input::GetTouch(0);
      EXPECT_EQ(t.fingerId, 0);
      EXPECT_EQ(t.phase, s.phase);
      EXPECT_EQ(t.position, s.at);
      EXPECT_EQ(t.deltaPosition, s.delta);
    }
    EXPECT_EQ(Input::GetMouseButtonDown(0), s.down);
    EXPECT_EQ(Input::GetMouseButton(0), s.held);
    EXPECT_EQ(Input::GetMouseButtonUp(0), s.up);
    EXPECT_EQ(Input::mousePosition(), (engine::Vector3{s.at.x, s.at.y, 0}));
  }
}

TEST_F(InputTest, OtherMouseButtonsDoNotTouch) {
  input.Enqueue({.type = InputEventType::MouseDown, .position = {5, 5}, .button = 1});
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::touchCount(), 0);
  // A button number outside the known range reads as not pressed.
  EXPECT_FALSE(Input::GetMouseButton(7));
}

TEST_F(InputTest, APressAndReleaseInOneFrameAreBothSeenAndAPressAfterThemWaits) {
  Send(InputEventType::MouseDown, {10, 10});
  Send(InputEventType::MouseUp, {10, 10});
  Send(InputEventType::MouseDown, {20, 20});  // the next tap
  Send(InputEventType::MouseUp, {20, 20});
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(0).position, (Vector2{10, 10}));
  // The frame takes events up to the second press and stops there, because button 0 has already
  // gone down and up in it. That press and its release stay queued; taking them too would merge
  // two taps into one and lose the position of the first.
  EXPECT_EQ(input.pendingCount(), 2u);

  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::GetTouch(0).position, (Vector2{20, 20}));
  // With the queue empty, a third frame shows that the second tap is not reported again.
  Frame();
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, AKeyIsDownOnlyInItsFrame) {
  Key(InputEventType::KeyDown, KeyCode::LeftShift);
  Key(InputEventType::KeyDown, KeyCode::C);
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::C));
  EXPECT_TRUE(Input::GetKey(KeyCode::LeftShift));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::B));
  EXPECT_TRUE(Input::anyKeyDown());

  Key(InputEventType::KeyDown, KeyCode::C);  // key repeat
  Frame();
  // A key down event for a key that is already held is not a new press, but the key still counts
  // as held.
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::C));
  EXPECT_TRUE(Input::GetKey(KeyCode::C));

  Key(InputEventType::KeyUp, KeyCode::C);
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::C));
  EXPECT_FALSE(Input::GetKey(KeyCode::C));
  // LeftShift got no release, so it stays held through the frames in which C comes and goes.
  EXPECT_TRUE(Input::GetKey(KeyCode::LeftShift));

  Frame();
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::C));

  // Escape tapped within one frame, then again: the second press waits a frame.
  for (int i = 0; i < 2; ++i) {
    Key(InputEventType::KeyDown, KeyCode::Escape);
    Key(InputEventType::KeyUp, KeyCode::Escape);
  }
  int downs = 0;
  // Three frames for two taps: the third would catch a press counted twice, while taps merged into
  // one frame would give 1 instead of 2.
  for (int i = 0; i < 3; ++i) {
    Frame();
    downs += Input::GetKeyDown(KeyCode::Escape) ? 1 : 0;
  }
  EXPECT_EQ(downs, 2);
}

TEST_F(InputTest, TheWheelAxisSumsOneFrameAndUnknownAxesWarnOnce) {
  CaptureLog log;
  input.Enqueue({.type = InputEventType::Wheel, .wheel = 0.1f});
  input.Enqueue({.type = InputEventType::Wheel, .wheel = 0.2f});
  Frame();
  // The two turns add up within the frame. The comparison allows for rounding, since 0.1f + 0.2f
  // need not equal 0.3f to the last bit. The next frame starts from zero again.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.3f);
  Frame();
  EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.0f);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  // The same unknown axis was asked for twice and logged once, so code that polls it each frame
  // does not flood the log.
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(InputTest, TouchesKeepTheirFingersPhasesAndMovement) {
  input.SetTouchSupported(true);
  Send(InputEventType::TouchDown, {100, 100}, 0);
  Frame();
  Send(InputEventType::TouchDown, {500, 500}, 1);
  Send(InputEventType::TouchMove, {110, 100}, 0);
  Send(InputEventType::TouchMove, {120, 90}, 0);
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // Two moves in one frame give a single delta over both: from (100,100) by way of (110,100) to
  // (120,90) is (20,-10).
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{20, -10}));
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
  EXPECT_EQ(Input::mousePosition(), (engine::Vector3{120, 90, 0})) << "the first finger drives the mouse";

  Send(InputEventType::TouchUp, {120, 90}, 0);
  Frame();
  // The lifted finger keeps its index for the frame in which it ends, so the other is still at
  // index 1. One frame later it is dropped and the remaining finger moves down to index 0; code
  // that follows a touch must go by fingerId, not by index.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
  // The mouse button went up with the first finger one frame earlier, so this is a new press,
  // though the second finger has been down since before.
  EXPECT_TRUE(Input::GetMouseButtonDown(0)) << "the finger left down takes the mouse over";

  CaptureLog log;
  // An index past the end gives a touch with fingerId -1 and a log line instead of failing. The
  // log was created just above, so it counts this call alone.
  EXPECT_EQ(Input::GetTouch(3).fingerId, -1);
  EXPECT_EQ(log.lines.size(), 1u);
}

// The fixture leaves touch support off. Both events are dropped, and the warning comes once, not
// once per finger.
TEST_F(InputTest, TouchEventsWithoutTouchSupportAreIgnoredWithOneWarning) {
  CaptureLog log;
  Send(InputEventType::TouchDown, {1, 1}, 0);
  Send(InputEventType::TouchDown, {2, 2}, 1);
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(log.lines.size(), 1u);
}

// A plain test, not the fixture, because the fixture would install the module. The free functions
// must then answer with neutral values, so that code reading input also runs in a runtime that has
// none.
TEST(InputFacade, WithoutAnInputModuleThereIsNoInput) {
  engine::Runtime rt;
  rt.Frame(0.1f);
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.0f);
  EXPECT_FALSE(Input::touchSupported());
}

TEST_F(InputTest, ControllerButtonsFollowTheKeyRulesAndAxesHoldTheirLastValue) {
  using engine::GamepadAxis;
  using engine::GamepadButton;
  auto pad = [&](InputEventType type, GamepadButton b) { input.Enqueue({.type = type, .padButton = b}); };
  auto axis = [&](GamepadAxis a, float v) {
    input.Enqueue({.type = InputEventType::GamepadAxisMotion, .axis = a, .axisValue = v});
  };
  pad(InputEventType::GamepadButtonDown, GamepadButton::A);
  Frame();
  EXPECT_TRUE(Input::GetGamepadButtonDown(GamepadButton::A));
  EXPECT_TRUE(Input::anyKeyDown());
  pad(InputEventType::GamepadButtonDown, GamepadButton::A);  // reported again: still the same press
  Frame();
  EXPECT_FALSE(Input::GetGamepadButtonDown(GamepadButton::A));
  EXPECT_TRUE(Input::GetGamepadButton(GamepadButton::A));
  // Released and pressed again within one frame: the new press waits for the next frame.
  pad(InputEventType::GamepadButtonUp, GamepadButton::A);
  pad(InputEventType::GamepadButtonDown, GamepadButton::A);
  // The button has already changed in this frame, so only the release is applied and the press
  // stays queued, as with keys and the mouse.
  Frame();
  EXPECT_TRUE(Input::GetGamepadButtonUp(GamepadButton::A));
  Frame();
  EXPECT_TRUE(Input::GetGamepadButtonDown(GamepadButton::A));

  // Axes keep their value across frames, clamped to their range; a NaN changes nothing.
  axis(GamepadAxis::LeftX, 1.5f);
  axis(GamepadAxis::LeftY, -0.25f);
  axis(GamepadAxis::RightTrigger, -0.5f);
  // The second frame brings no events: unlike the wheel, an axis does not fall back to zero.
  Frame();
  Frame();
  EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftX), 1.0f);
  EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftY), -0.25f);
  // A trigger has no negative side, so -0.5 becomes 0, while the stick keeps its -0.25 and has 1.5
  // cut to 1.
  EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::RightTrigger), 0.0f);
  axis(GamepadAxis::LeftY, std::nanf(""));
  // Count is one past the last real value and must not be used as an index, neither by an event
  // nor by a query. The button event has no check of its own; the frame only has to get through
  // it.
  axis(GamepadAxis::Count, 1);
  pad(InputEventType::GamepadButtonDown, GamepadButton::Count);
  Frame();
  EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftY), -0.25f);
  EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::Count), 0.0f);
}

TEST_F(InputTest, SubmitAndCancelAreTheirKeysAndButtonsAndAPressCanBeUsedUp) {
  using engine::GamepadButton;
  struct Case {
    const char* button;
    KeyCode key;  // None: the controller button
    GamepadButton pad;
  };
  const Case cases[] = {{"Submit", KeyCode::Return, {}},      {"Submit", KeyCode::Space, {}},
                        {"Submit", KeyCode::KeypadEnter, {}}, {"Submit", KeyCode::None, GamepadButton::A},
                        {"Cancel", KeyCode::Escape, {}},      {"Cancel", KeyCode::None, GamepadButton::B}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + std::string(engine::KeyCodeName(c.key)));
    const bool isKey = c.key != KeyCode::None;
    // Sends the key or the controller event, whichever the row is about, so that both kinds go
    // through the same checks.
    auto press = [&](InputEventType keyType, InputEventType padType) {
      if (isKey)
        Key(keyType, c.key);
      else
        input.Enqueue({.type = padType, .padButton = c.pad});
    };
    const char* other = std::string(c.button) == "Submit" ? "Cancel" : "Submit";
    press(InputEventType::KeyDown, InputEventType::GamepadButtonDown);
    Frame();
    EXPECT_TRUE(Input::GetButtonDown(c.button));
    EXPECT_FALSE(Input::GetButtonDown(other));
    Input::UseButtonDown(c.button);  // acted on: later readers in this frame see no press
    EXPECT_FALSE(Input::GetButtonDown(c.button));
    // Using up the press also clears it on the key or button behind the name, so a reader that
    // asks for Escape directly does not act a second time on what Cancel has handled. The held
    // state stays, as the next check shows.
    EXPECT_FALSE(isKey ? Input::GetKeyDown(c.key) : Input::GetGamepadButtonDown(c.pad));
    EXPECT_TRUE(Input::GetButton(c.button));
    // The release also readies the next row: several rows share the name Submit, and a key still
    // held would keep GetButton true.
    press(InputEventType::KeyUp, InputEventType::GamepadButtonUp);
    Frame();
    EXPECT_TRUE(Input::GetButtonUp(c.button));
    EXPECT_FALSE(Input::GetButton(c.button));
  }
  CaptureLog log;
  EXPECT_FALSE(Input::GetButtonDown("Jump"));
  EXPECT_FALSE(Input::GetButton("Jump"));
  // Two different functions asked for Jump, yet there is one line: the warning goes by the name,
  // not by the function.
  EXPECT_EQ(log.lines.size(), 1u) << "one warning per unknown name";
}

TEST(KeyNames, ControllerNamesMapBothWays) {
  using engine::GamepadAxis;
  using engine::GamepadButton;
  // Runs through the values from 0 up to Count, so a button added before Count without a name that
  // reads back fails here. The axes below get the same check.
  for (int i = 0; i < static_cast<int>(GamepadButton::Count); ++i) {
    const auto b = static_cast<GamepadButton>(i);
    EXPECT_EQ(engine::GamepadButtonFromName(engine::GamepadButtonName(b)), b) << i;
  }
  for (int i = 0; i < static_cast<int>(GamepadAxis::Count); ++i) {
    const auto a = static_cast<GamepadAxis>(i);
    EXPECT_EQ(engine::GamepadAxisFromName(engine::GamepadAxisName(a)), a) << i;
  }
  // Upper and lower case are treated alike, and the pad_ prefix keeps controller names apart from
  // the key names.
  EXPECT_EQ(engine::GamepadButtonFromName("PAD_Start"), GamepadButton::Start);
  EXPECT_EQ(engine::GamepadButtonFromName("pad_left"), GamepadButton::DpadLeft);
  EXPECT_EQ(engine::GamepadAxisFromName("pad_ly"), GamepadAxis::LeftY);
  EXPECT_FALSE(engine::GamepadButtonFromName("a").has_value());  // the key A, not the controller's
  // A button's name is not an axis: each lookup knows just its own kind.
  EXPECT_FALSE(engine::GamepadAxisFromName("pad_a").has_value());
}

TEST(KeyNames, NamesMapToKeysBothWays) {
  struct Case {
    const char* name;
    KeyCode key;
  };
  const Case cases[] = {
      {"escape", KeyCode::Escape}, {"Space", KeyCode::Space}, {"lshift", KeyCode::LeftShift},
      {"c", KeyCode::C},           {"B", KeyCode::B},         {"7", KeyCode::Alpha7},
      {"f11", KeyCode::F11},       {"up", KeyCode::UpArrow},  {"return", KeyCode::Return}};
  for (const Case& c : cases) {
    EXPECT_EQ(engine::KeyCodeFromName(c.name), c.key) << c.name;
    // Goes from the key to its own name and back. That name may differ from the one in the table,
    // as several names can mean one key: both return and enter give Return.
    EXPECT_EQ(engine::KeyCodeFromName(engine::KeyCodeName(c.key)), c.key) << c.name;
  }
  EXPECT_EQ(engine::KeyCodeFromName("enter"), KeyCode::Return);
  EXPECT_FALSE(engine::KeyCodeFromName("hyperspace").has_value());
  // Unknown and empty names give an empty optional, so a caller has to test the result before
  // using it.
  EXPECT_FALSE(engine::KeyCodeFromName("").has_value());
}

}  // namespace
