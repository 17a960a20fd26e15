// Ambient motion and colour: the background's colour cycle played in the real game scene, and the
// menu's movers driven by a bare runtime at steady frame times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/Runtime.h"
#include "engine/render/RenderRecorder.h"
#include "screens/EnableDisable.h"
#include "screens/LerpedColor.h"
#include "screens/ambience/BalloonUp.h"
#include "screens/ambience/BirdPanel.h"
#include "screens/ambience/MovingPlatform.h"
#include "screens/ambience/Rotator.h"
#include "support/ScenarioSteps.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;
using testsupport::GameHarness;
using testsupport::HarnessOptions;

// ---------------------------------------------------------------------------------------------
// The background colour cycle, in the game scene

HarnessOptions Installed(int width = 1080, int height = 1920) {
  return {.width = width, .height = height, .prefs = {{"Instrution", 1}}, .recordDrawing = true};
}

const engine::DrawItem* DrawnBackground(GameHarness& h) {
  return engine::InstallRenderRecorder(h.rt()).lastFrame().Find("bgImg");
}

rg::LerpedColor& Cycle(GameHarness& h) {
  rg::LerpedColor* cycle = h.rt().FindObjectOfType<rg::LerpedColor>();
  if (!cycle) throw std::runtime_error("the game scene has no background colour cycle");
  return *cycle;
}

int ColorNo(GameHarness& h) {
  return h.State()["colorNo"].get<int>();
}

void ExpectNear(Color got, Color want, float tolerance) {
  EXPECT_NEAR(got.r, want.r, tolerance);
  EXPECT_NEAR(got.g, want.g, tolerance);
  EXPECT_NEAR(got.b, want.b, tolerance);
  EXPECT_NEAR(got.a, want.a, tolerance);
}

TEST(BackgroundColourTest, IsDrawnFirstAndCoversTheViewOnEveryScreenShape) {
  for (auto [w, h] : {std::pair{1080, 1920}, std::pair{1600, 1200}, std::pair{720, 1600}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    GameHarness game(Installed(w, h));
    game.RunFrames(1);
    const engine::DrawFrame& frame = engine::InstallRenderRecorder(game.rt()).lastFrame();
    ASSERT_TRUE(frame.camera);
    ASSERT_FALSE(frame.items.empty());
    EXPECT_EQ(frame.items.front().object, "bgImg");
    const float viewHeight = 2 * frame.camera->orthographicSize;
    const float viewWidth = viewHeight * static_cast<float>(w) / static_cast<float>(h);
    const engine::DrawItem& bg = frame.items.front();
    EXPECT_GE(bg.size.x, viewWidth - 1e-3f);
    EXPECT_GE(bg.size.y, viewHeight - 1e-3f);
    EXPECT_NEAR(bg.position.x, frame.camera->position.x, 1e-4f);
    EXPECT_NEAR(bg.position.y, frame.camera->position.y, 1e-4f);
  }
}

TEST(BackgroundColourTest, FirstChangeHeadsTwoOnThenOneOnAndTheIndexSurvivesAReload) {
  GameHarness h(Installed());
  h.RunFrames(1);
  const std::vector<Color> colors = Cycle(h).color;
  ASSERT_EQ(colors.size(), 4u);
  EXPECT_EQ(DrawnBackground(h)->color, colors[0]);  // at once, no fade in
  EXPECT_EQ(ColorNo(h), 0);

  // A change every period; four seconds after one, the colour has all but reached its target.
  constexpr double kPeriod = rg::LerpedColor::kChangeSeconds;
  struct Change {
    int nth;
    int colorNo;
    int target;
  } const changes[] = {{1, 1, 2}, {2, 2, 3}, {3, 3, 0}, {4, 0, 1}};
  int previous = 0;
  for (const Change& c : changes) {
    const double at = c.nth * kPeriod;
    SCOPED_TRACE("change at " + std::to_string(at) + " s");
    testsupport::RunUntil(h, [&] { return h.rt().time().time >= at - 0.1; });
    EXPECT_EQ(ColorNo(h), previous);
    testsupport::RunUntil(h, [&] { return h.rt().time().time >= at + 4; });
    EXPECT_EQ(ColorNo(h), c.colorNo);
    EXPECT_EQ(Cycle(h).no2, c.target);
    ExpectNear(DrawnBackground(h)->color, colors[static_cast<std::size_t>(c.target)], 1e-3f);
    previous = c.colorNo;
  }

  // Up to colorNo 2, then a game and back home: the reloaded scene starts on colour 2 at once and its
  // first change heads two on again (colour 0).
  testsupport::RunUntil(h, [&] { return h.rt().time().time >= 6 * kPeriod + 4; });
  ASSERT_EQ(ColorNo(h), 2);
  h.Click("btnStart");
  h.Click("btnMenu");
  ASSERT_TRUE(testsupport::RunUntil(
      h, [&] { return h.rt().SceneLoadCount() == 2; }, 1));
  h.RunFrames(1);
  EXPECT_EQ(ColorNo(h), 2);
  EXPECT_EQ(DrawnBackground(h)->color, colors[2]);
  h.RunSeconds(kPeriod + 4);
  EXPECT_EQ(ColorNo(h), 3);
  ExpectNear(DrawnBackground(h)->color, colors[0], 1e-3f);
}

TEST(BackgroundColourTest, AHiddenBackgroundStopsItsCycleForGood) {
  constexpr double kPeriod = rg::LerpedColor::kChangeSeconds;
  GameHarness h(Installed());
  h.RunSeconds(kPeriod + 1);
  ASSERT_EQ(ColorNo(h), 1);
  rg::LerpedColor& cycle = Cycle(h);
  GameObject& background = cycle.gameObject();
  background.SetActive(false);  // as a panel carrying a cycle is hidden
  h.RunSeconds(2.5 * kPeriod);
  EXPECT_EQ(ColorNo(h), 1);
  EXPECT_FALSE(cycle.IsInvoking("ColorNo"));
  background.SetActive(true);  // the cycle starts only on the first frame, so it does not come back
  h.RunSeconds(2.5 * kPeriod);
  EXPECT_EQ(ColorNo(h), 1);
}

// ---------------------------------------------------------------------------------------------
// Movers on a bare runtime

constexpr float kFrame = 1.0f / 60;

struct Bare : ::testing::Test {
  engine::Runtime rt;
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) rt.Frame(kFrame);
  }
  void RunSeconds(double seconds) { Run(static_cast<int>(seconds * 60 + 0.5)); }
};

/// Counts the activations of its object, with their times.
class Activations : public engine::Component {
 public:
  explicit Activations(std::vector<double>& sink) : at(sink) {}
  void OnEnable() override { at.push_back(engine::Time::timeAsDouble()); }

 private:
  std::vector<double>& at;
};

using BalloonTest = Bare;
using Drift = rg::BalloonUp;
constexpr float kStep = 0.02f;  // one physics step

TEST_F(BalloonTest, WrapsOnlyPastItsBoundAndMovesAWholeSpeedOnFromThere) {
  struct Case {
    bool cloud;
    Vector3 start;
    Vector3 base;  // where the first step starts from
  } const cases[] = {
      {false,
       {10, Drift::kBalloonTop + 0.5f, 3},
       {10, -Drift::kBalloonTop, 3}},                                     // above the top: to the bottom
      {false, {10, Drift::kBalloonTop, 3}, {10, Drift::kBalloonTop, 3}},  // at the top: not yet
      {true,
       {Drift::kCloudRight + 1, 40, 3},
       {-Drift::kCloudRight, 40, 3}},  // right of the bound: to the left
      {true, {Drift::kCloudRight, 40, 3}, {Drift::kCloudRight, 40, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cloud ? "cloud" : "balloon") + " from " + std::to_string(c.start.x) + "," +
                 std::to_string(c.start.y));
    GameObject& parent = rt.CreateObject("panel");
    parent.transform().position({300, 200, 0});  // local coordinates count, not world ones
    GameObject& go = rt.CreateObject("drifter", &parent.transform());
    go.transform().localPosition(c.start);
    go.AddComponent<rg::BalloonUp>().isCloud = c.cloud;
    Run(1);  // the first frame draws the speed; its 1/60 s holds no physics step yet
    ASSERT_EQ(go.transform().localPosition(), c.start);
    Run(1);  // one physics step of 0.02 s
    const Vector3 p = go.transform().localPosition();
    const float along = c.cloud ? p.x - c.base.x : p.y - c.base.y;
    const float speed = along / kStep;
    EXPECT_GE(speed, Drift::kMinSpeed - 1e-2f);
    EXPECT_LE(speed, Drift::kMaxSpeed + 1e-2f);
    EXPECT_NEAR(speed, std::round(speed), 0.05f) << "a whole number of units per second";
    if (c.cloud) {
      EXPECT_EQ(p.y, c.base.y);
    } else {
      EXPECT_LE(std::fabs(p.x - c.base.x), Drift::kJitter);
    }
    EXPECT_EQ(p.z, c.base.z);
    engine::Destroy(parent);
    Run(1);
  }
}

TEST_F(BalloonTest, ABalloonRisesSteadilyWithASmallWobble) {
  GameObject& go = rt.CreateObject("balloon");
  go.transform().localPosition({0, -Drift::kBalloonTop, 0});
  go.AddComponent<rg::BalloonUp>();
  Run(1);
  float lastY = go.transform().localPosition().y;
  float lastX = 0;
  std::set<float> xs;
  for (int frame = 0; frame < 180; ++frame) {  // 3 s in 1/60 s frames: at most one 0.02 s step each
    Run(1);
    const Vector3 p = go.transform().localPosition();
    EXPECT_GE(p.y, lastY);
    EXPECT_LE(std::fabs(p.x - lastX), Drift::kJitter + 1e-4f);
    xs.insert(p.x);
    lastY = p.y;
    lastX = p.x;
  }
  const float risen = go.transform().localPosition().y + Drift::kBalloonTop;  // 149 or 150 steps
  EXPECT_GE(risen, Drift::kMinSpeed * 149 * kStep);
  EXPECT_LE(risen, Drift::kMaxSpeed * 150 * kStep + 1e-2f);
  EXPECT_GT(xs.size(), 50u) << "the sideways wobble is drawn anew every step";
}

using EnableDisableTest = Bare;

TEST_F(EnableDisableTest, RestartsOneSecondAfterActivationThenEveryFiveUntilDeactivated) {
  std::vector<double> activations;
  GameObject& target = rt.CreateObject("effect");
  target.AddComponent<Activations>(activations);
  GameObject& holder = rt.CreateObject("holder");
  rg::EnableDisable& pulse = holder.AddComponent<rg::EnableDisable>();
  pulse.objToOnOff = target;
  const double start = pulse.startTime, period = pulse.repeatTime;
  ASSERT_EQ(activations.size(), 1u);  // its own creation
  RunSeconds(start + 3 * period + 1);
  ASSERT_EQ(activations.size(), 5u);
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(activations[static_cast<std::size_t>(i) + 1], start + i * period, 1.5 * kFrame);
  EXPECT_TRUE(target.activeSelf());

  holder.SetActive(false);
  RunSeconds(2 * period + 2);
  EXPECT_EQ(activations.size(), 5u);

  // A new activation starts a new schedule from its own time.
  const double back = rt.time().time;
  holder.SetActive(true);
  RunSeconds(start + 1);
  ASSERT_EQ(activations.size(), 6u);
  EXPECT_NEAR(activations.back() - back, start, 1.5 * kFrame);
}

using RotatorTest = Bare;

TEST_F(RotatorTest, TurnsByFixedAnglesPerFrameAboutItsOwnOrTheWorldsAxes) {
  // A parent tipped 90 degrees about x: the child's own z axis is then the world's -y axis.
  GameObject& parent = rt.CreateObject("parent");
  parent.transform().rotation(engine::Quaternion::Euler(90, 0, 0));
  GameObject& own = rt.CreateObject("own", &parent.transform());
  auto& ownRotator = own.AddComponent<rg::Rotator>();
  ownRotator.zForceDirection = 2;
  ownRotator.speedMultiplier = 1.5f;
  GameObject& world = rt.CreateObject("world", &parent.transform());
  auto& worldRotator = world.AddComponent<rg::Rotator>();
  worldRotator.zForceDirection = 3;
  worldRotator.worldPivote = true;

  Run(20);  // 60 degrees each
  const engine::Quaternion tip = engine::Quaternion::Euler(90, 0, 0);
  EXPECT_LT(engine::Quaternion::Angle(own.transform().rotation(), tip * engine::Quaternion::Euler(0, 0, 60)),
            0.05f);
  EXPECT_LT(
      engine::Quaternion::Angle(world.transform().rotation(), engine::Quaternion::Euler(0, 0, 60) * tip),
      0.05f);

  // Per frame, not per second: a second at 30 frames turns half as far as one at 60.
  GameObject& slow = rt.CreateObject("slow");
  slow.AddComponent<rg::Rotator>().zForceDirection = 1;
  for (int i = 0; i < 30; ++i) rt.Frame(1.0f / 30);
  EXPECT_NEAR(slow.transform().eulerAngles().z, 30, 0.05f);
}

using BirdPanelTest = Bare;

TEST_F(BirdPanelTest, HopsBetweenTheSpotsAfterWholeSecondsFromThreeToNineOnlyFromItsFirstFrame) {
  GameObject& panel = rt.CreateObject("birdPanel");
  auto& birds = panel.AddComponent<rg::BirdPanel>();
  constexpr int kSpots = 6;
  for (int i = 0; i < kSpots; ++i) {
    GameObject& spot = rt.CreateObject("spot", &panel.transform());
    spot.transform().position({100.0f * i, 10.0f * i, 0});
    spot.transform().rotation(engine::Quaternion::Euler(0, 0, 15.0f * i));
    birds.pos.emplace_back(spot.transform());
  }
  GameObject& bird = rt.CreateObject("bird");
  birds.bird = bird.transform();

  auto spotOf = [&]() -> int {
    for (int i = 0; i < kSpots; ++i) {
      const engine::Transform& s = *birds.pos[static_cast<std::size_t>(i)];
      if (s.position() == bird.transform().position() &&
          engine::Quaternion::Angle(s.rotation(), bird.transform().rotation()) < 0.01f)
        return i;
    }
    return -1;
  };
  Run(1);
  int at = spotOf();
  ASSERT_GE(at, 0) << "the first frame places the bird";
  std::set<int> visited{at};
  std::vector<double> moves{rt.time().time};
  for (int frame = 0; frame < 300 * 60; ++frame) {
    Run(1);
    const int now = spotOf();
    ASSERT_GE(now, 0) << "the bird is always on a spot, turned like it";
    if (now == at) continue;
    at = now;
    visited.insert(now);
    moves.push_back(rt.time().time);
  }
  EXPECT_EQ(visited.size(), static_cast<std::size_t>(kSpots));
  // A visible hop follows one wait, or several when a spot came twice: whole seconds, at least 3.
  int single = 0;
  for (std::size_t i = 1; i < moves.size(); ++i) {
    const double gap = moves[i] - moves[i - 1];
    EXPECT_NEAR(gap, std::round(gap), 1.5 * kFrame);
    EXPECT_GE(std::round(gap), rg::BirdPanel::kMinWaitSeconds);
    single += std::round(gap) <= rg::BirdPanel::kMaxWaitSeconds ? 1 : 0;
  }
  EXPECT_GT(single, static_cast<int>(moves.size()) / 2);

  // Deactivated, it stays; activated again, it still stays (the hops start only on the first frame).
  panel.SetActive(false);
  const Vector3 parked = bird.transform().position();
  RunSeconds(20);
  panel.SetActive(true);
  RunSeconds(20);
  EXPECT_EQ(bird.transform().position(), parked);
}

using MovingPlatformTest = Bare;

TEST_F(MovingPlatformTest, SwingsBetweenTheBoundsAtItsSpeedFirstTowardTheNegativeEnd) {
  for (bool horizontal : {true, false}) {
    SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
    GameObject& go = rt.CreateObject("platform");
    rg::MovingPlatform& platform = go.AddComponent<rg::MovingPlatform>();
    platform.isHorizontal = horizontal;
    const float distance = platform.distance;
    auto coordinate = [&] {
      const Vector3 p = go.transform().position();
      return horizontal ? p.x : p.y;
    };
    const float step = platform.directionSpeed * kFrame;
    Run(1);
    EXPECT_NEAR(coordinate(), -step, 1e-4f) << "it moves on its first frame, toward the negative end";
    // Through three turns: it turns in the first frame after passing a bound, never inside them.
    float beforeLast = 0, last = coordinate(), low = 0, high = 0;
    std::vector<float> turnedAt;
    for (int frame = 0; frame < 600; ++frame) {
      Run(1);
      const float now = coordinate();
      EXPECT_NEAR(std::fabs(now - last), step, 1e-3f);
      if ((now - last) * (last - beforeLast) < 0) {
        turnedAt.push_back(last);
        EXPECT_GT(std::fabs(last), distance);
        EXPECT_LE(std::fabs(beforeLast), distance);
      }
      low = std::min(low, now);
      high = std::max(high, now);
      beforeLast = last;
      last = now;
    }
    ASSERT_GE(turnedAt.size(), 3u);
    EXPECT_LT(turnedAt[0], -distance);
    EXPECT_GT(turnedAt[1], distance);
    EXPECT_GT(low, -distance - step - 1e-3f);
    EXPECT_LT(high, distance + step + 1e-3f);
    const Vector3 p = go.transform().position();
    EXPECT_EQ(horizontal ? p.y : p.x, 0) << "it never leaves its axis";
    engine::Destroy(go);
    Run(1);
  }
}

}  // namespace
