// The virtual joystick and the mover it drives. No scene of the game places them, so a small canvas
// holds them here, driven through the engine's input and event system like any UI.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/MovePlayers.h"
#include "game/VJHandler.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "support/GameHarness.h"

namespace {

using engine::Vector2;
using engine::Vector3;

class Joystick : public ::testing::Test {
 protected:
  /// A 300x300 base with its lower-left corner at (100, 100) and its pivot at `pivot`; the knob at its
  /// centre.
  void Build(Vector2 pivot) {
    engine::ui::InstallUI(rt);
    engine::Screen::SetSize(1080, 1920);
    engine::ConstructionScope scope(rt);
    engine::GameObject& canvas = engine::ui::CreateUiObject("Canvas");
    canvas.AddComponent<engine::ui::Canvas>();
    engine::GameObject& base = engine::ui::CreateUiObject("stick", &canvas.transform());
    auto& r = *base.GetComponent<engine::ui::RectTransform>();
    r.anchorMin({0, 0});
    r.anchorMax({0, 0});
    r.pivot(pivot);
    r.sizeDelta({300, 300});
    r.anchoredPosition({100 + 300 * pivot.x, 100 + 300 * pivot.y});
    base.AddComponent<engine::ui::Image>();
    engine::GameObject& knob = engine::ui::CreateUiObject("knob", &base.transform());
    knob.GetComponent<engine::ui::RectTransform>()->sizeDelta({100, 100});
    knob.AddComponent<engine::ui::Image>().raycastTarget(false);
    knobRect = knob.GetComponent<engine::ui::RectTransform>();
    stick = &base.AddComponent<rg::VJHandler>();
    engine::GameObject& player = engine::ui::CreateUiObject("player", &canvas.transform());
    mover = &player.AddComponent<rg::MovePlayers>();
    mover->jsMovement = stick;
  }

  void Send(engine::InputEventType type, Vector2 p) {
    engine::InstallInput(rt).Enqueue({.type = type, .position = p});
    rt.Frame(1.0f / 60);
  }

  platform::CaptureSink log;
  platform::ScopedServices logScope{{.log = &log}};
  engine::Runtime rt;
  rg::VJHandler* stick = nullptr;
  rg::MovePlayers* mover = nullptr;
  engine::ui::RectTransform* knobRect = nullptr;
};

TEST_F(Joystick, DeflectionSpansTheBaseAndStopsAtItsRim) {
  Build({0, 0});
  rt.Frame(1.0f / 60);  // first frames: the handler finds its images
  struct Case {
    Vector2 pointer;
    Vector3 direction;
  };
  const Case cases[] = {
      {{250, 250}, {0, 0, 0}},     // the centre
      {{325, 250}, {0.5f, 0, 0}},  // halfway to the right edge
      {{250, 100}, {0, -1, 0}},    // the bottom edge
      {{900, 250}, {1, 0, 0}},     // far outside: length 1
      {{700, 700}, {0.70710678f, 0.70710678f, 0}},
  };
  Send(engine::InputEventType::MouseDown, cases[0].pointer);
  for (const Case& c : cases) {
    Send(engine::InputEventType::MouseMove, c.pointer);
    EXPECT_NEAR(stick->InputDirection.x, c.direction.x, 1e-4) << c.pointer.x << "," << c.pointer.y;
    EXPECT_NEAR(stick->InputDirection.y, c.direction.y, 1e-4) << c.pointer.x << "," << c.pointer.y;
    EXPECT_EQ(stick->InputDirection.z, 0);
    EXPECT_LE(stick->InputDirection.magnitude(), 1.0f + 1e-6f);
  }
  // The knob travels a third of the base's size each way.
  EXPECT_NEAR(knobRect->anchoredPosition().x, 0.70710678f * 100, 1e-3);
  EXPECT_NEAR(knobRect->anchoredPosition().y, 0.70710678f * 100, 1e-3);

  Send(engine::InputEventType::MouseUp, {700, 700});
  EXPECT_EQ(stick->InputDirection, Vector3::zero());
  EXPECT_EQ(knobRect->anchoredPosition(), (Vector2{0, 0}));
}

TEST_F(Joystick, APivotOnTheUpperRightCornerMapsTheSameWay) {
  Build({1, 1});
  rt.Frame(1.0f / 60);
  Send(engine::InputEventType::MouseDown, {250, 250});
  EXPECT_NEAR(stick->InputDirection.x, 0, 1e-4);
  Send(engine::InputEventType::MouseMove, {175, 325});
  EXPECT_NEAR(stick->InputDirection.x, -0.5f, 1e-4);
  EXPECT_NEAR(stick->InputDirection.y, 0.5f, 1e-4);
}

TEST_F(Joystick, EachEventLogsTheKnobAngleBeforeItMoves) {
  Build({0, 0});
  rt.Frame(1.0f / 60);
  // The angle runs from the base's position (its pivot, the lower-left corner at (100, 100)) to the knob.
  Send(engine::InputEventType::MouseDown, {250, 400});  // knob at rest at (250, 250): 45; then up by 100
  Send(engine::InputEventType::MouseMove, {100, 250});  // knob at (250, 350): 59.03624; then to (150, 250)
  Send(engine::InputEventType::MouseMove, {250, 250});  // knob at (150, 250): 71.56505
  std::vector<std::string> angles;
  for (const auto& l : log.Lines())
    if (l.rfind("Angle ", 0) == 0) angles.push_back(l);
  EXPECT_EQ(angles, (std::vector<std::string>{"Angle 45", "Angle 59.03624", "Angle 71.56505"}));
}

TEST_F(Joystick, TheMoverStepsPerFrameAndStaysFiftyPixelsInside) {
  Build({0, 0});
  mover->transform().position({540, 960, 7});
  rt.Frame(1.0f / 60);
  EXPECT_EQ(mover->transform().position(), (Vector3{540, 960, 7}));  // no deflection, no move
  Send(engine::InputEventType::MouseDown, {250, 250});               // on the stick's centre: no deflection
  EXPECT_EQ(mover->transform().position(), (Vector3{540, 960, 7}));
  Send(engine::InputEventType::MouseMove, {900, 250});  // dragged full right
  EXPECT_EQ(mover->transform().position(), (Vector3{545, 960, 0}));
  for (int i = 0; i < 200; ++i) rt.Frame(1.0f / 60);
  EXPECT_EQ(mover->transform().position(), (Vector3{1030, 960, 0}));
  Send(engine::InputEventType::MouseMove, {-2000, -2000});  // down-left
  for (int i = 0; i < 600; ++i) rt.Frame(1.0f / 60);
  EXPECT_EQ(mover->transform().position(), (Vector3{50, 50, 0}));
}

// The sandbox's own joystick, pressed through the script runner from the scene's first frame.
struct SandboxPress {
  Vector2 at;
  std::string verb;  // down, tap or drag: each goes down at `at` in the first frame
};

/// What the sandbox's stick reads after a first-frame press at `at`: its deflection toward the press
/// from the base's centre, in half-sizes of the base, at most length 1; zero off the base.
Vector3 ExpectedDeflection(engine::GameObject& base, Vector2 at) {
  const Vector2 centre = engine::ui::ScreenCenterOf(base);
  const engine::Rect r = base.GetComponent<engine::ui::RectTransform>()->rect();  // the canvas scale is 1
  if (at.x < centre.x - r.width / 2 || at.x > centre.x + r.width / 2 || at.y < centre.y - r.height / 2 ||
      at.y > centre.y + r.height / 2)
    return Vector3::zero();
  Vector3 d{(at.x - centre.x) / (r.width / 2), (at.y - centre.y) / (r.height / 2), 0};
  return d.magnitude() > 1 ? d.normalized() : d;
}

std::string ScriptLine(const SandboxPress& p) {
  const std::string xy = std::to_string(p.at.x) + " " + std::to_string(p.at.y);
  if (p.verb == "drag") return "0 drag " + xy + " 540 960 0.5\n";
  return "0 " + p.verb + " " + xy + "\n";
}

/// Plays one first-frame press in a fresh sandbox; after the first frame the stick shows the press and
/// the player has taken its first step; a second later everything pressed was let go.
void PlayFirstFramePress(const SandboxPress& press) {
  SCOPED_TRACE(ScriptLine(press));
  testsupport::GameHarness h{{.scene = "sandbox", .script = ScriptLine(press)}};
  engine::GameObject* base = h.rt().FindObject("jsMovement");
  engine::GameObject* player = h.rt().FindObject("player");
  ASSERT_TRUE(base && player);
  const Vector3 expected = ExpectedDeflection(*base, press.at);
  const Vector3 start = player->transform().position();
  const float step = player->GetComponent<rg::MovePlayers>()->moveSpeed;

  h.RunFrames(1);
  const rg::VJHandler& stick = *base->GetComponent<rg::VJHandler>();
  EXPECT_NEAR(stick.InputDirection.x, expected.x, 1e-3);
  EXPECT_NEAR(stick.InputDirection.y, expected.y, 1e-3);
  EXPECT_NEAR(player->transform().position().x, start.x + expected.x * step, 1e-2);
  EXPECT_NEAR(player->transform().position().y, start.y + expected.y * step, 1e-2);

  h.RunSeconds(1);
  if (press.verb != "down") {
    EXPECT_EQ(stick.InputDirection, Vector3::zero());
  }
  EXPECT_EQ(h.rt().ExitCode(), 0);
}

TEST(SandboxJoystick, APressOnTheFirstFrameDeflectsTheStickAndMovesThePlayer) {
  PlayFirstFramePress({{80, 300}, "tap"});
  PlayFirstFramePress({{240, 240}, "down"});  // the base's centre: no deflection
}

TEST(SandboxJoystick, RandomFirstFramePressesAreTakenOnTheStickAndPassElsewhere) {
  // Half of them on the base and around it (60..420 on both axes at this size), half anywhere.
  std::mt19937 random(19);
  std::uniform_real_distribution<float> nearX(0, 480), nearY(0, 480), anyX(0, 1080), anyY(0, 1920);
  const char* verbs[] = {"down", "tap", "drag"};
  for (int i = 0; i < 16; ++i) {
    const bool near = i % 2 == 0;
    const Vector2 at = near ? Vector2{nearX(random), nearY(random)} : Vector2{anyX(random), anyY(random)};
    PlayFirstFramePress({at, verbs[i % 3]});
  }
}

}  // namespace
