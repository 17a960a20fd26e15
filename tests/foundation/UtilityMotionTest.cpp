/*
 * Drives the utility's moves, scalings and label timers with frames of a chosen length and checks
 * the values they write. A routine takes its first step inside the call that starts it, and a move
 * uses the length of the last frame for that step, so the tests run one frame through Steady
 * before they start anything. After that the routines advance only when rt.Frame is called.
 * Whether a routine has ended is read from the number running under its name, which tells one
 * resting on its last value from one that is finished.
 */
#include <gtest/gtest.h>

#include "engine/ui/Text.h"
#include "foundation/Utility.h"
#include "support/FoundationTestSupport.h"
#include "support/Near.h"

namespace {

using engine::Vector3;

class UtilityMotionTest : public testsupport::FoundationTest {
 protected:
  // The base fixture is built before this body runs, so its runtime is already there when the
  // objects are created. The target and the label are separate objects, so moving one leaves the
  // other alone.
  UtilityMotionTest() {
    utility = rg::Utility::Instance();
    target = &engine::GameObject::Create("target");
    label = &engine::GameObject::Create("label").AddComponent<engine::ui::Text>();
  }
  /// A first frame so that the frame time is `dt` when a routine starts between frames.
  void Steady(float dt) { rt.Frame(dt); }
  int Running(const char* name) const { return utility->RunningCoroutines(name); }

  rg::Utility* utility = nullptr;
  engine::GameObject* target = nullptr;
  engine::ui::Text* label = nullptr;
};

using testsupport::ExpectNear;
constexpr float kExact = 1e-5f;  // the moves land on their points to the float's last digits

TEST_F(UtilityMotionTest, MoveWritesQuarterStepsFromTheStartingFrameAndRestsExactlyAtTheEnd) {
  Steady(0.25f);
  const Vector3 from{0, 0, 0}, to{4, -8, 2};
  utility->MoveObject(target->transform(), from, to, 1.0f);
  // The list opens with the position written by the starting call itself, so three more frames
  // give four samples. Sample k has progress 0.25 * (k + 1): the first is a quarter of the way,
  // (1, -2, 0.5), and the last is the end point.
  std::vector<Vector3> seen{target->transform().position()};
  for (int i = 0; i < 3; ++i) {
    rt.Frame(0.25f);
    seen.push_back(target->transform().position());
  }
  ASSERT_EQ(seen.size(), 4u);
  for (int k = 0; k < 4; ++k) ExpectNear(seen[k], Vector3::Lerp(from, to, 0.25f * (k + 1)), kExact);
  EXPECT_EQ(seen[3], to) << "the clamp lands exactly on toPos";
  EXPECT_EQ(Running("MoveObjectSmoothly"), 1) << "it waits one more frame before it ends";
  rt.Frame(0.25f);
  EXPECT_EQ(Running("MoveObjectSmoothly"), 0);
  EXPECT_EQ(target->transform().position(), to);
}

TEST_F(UtilityMotionTest, MoveWithoutFromStartsAtTheCurrentWorldPosition) {
  Steady(0.5f);
  engine::GameObject& parent = engine::GameObject::Create("parent");
  parent.transform().position({10, 0, 0});
  target->transform().SetParent(&parent.transform(), false);
  // Under the parent at (10, 0, 0) this puts the target at world (11, 1, 0). With a frame of 0.5 s
  // the first step covers half of the way to (13, 3, 0), which gives (12, 2, 0). Starting from the
  // local position would give another point.
  target->transform().localPosition({1, 1, 0});
  utility->MoveObject(target->transform(), Vector3{13, 3, 0}, 1.0f);
  ExpectNear(target->transform().position(), {12, 2, 0}, kExact);
}

TEST_F(UtilityMotionTest, MoveMakesNoProgressWhileTimeStandsStill) {
  Steady(0.25f);
  rt.time().timeScale = 0;
  // This frame has to come after the time scale is set to 0, or the move would still take a first
  // step of 0.25 s when it starts.
  rt.Frame(0.25f);
  utility->MoveObject(target->transform(), {0, 0, 0}, {8, 0, 0}, 1.0f);
  for (int i = 0; i < 5; ++i) rt.Frame(0.25f);
  EXPECT_EQ(target->transform().position(), Vector3(0, 0, 0));
  EXPECT_EQ(Running("MoveObjectSmoothly"), 1);
  rt.time().timeScale = 1;
  rt.Frame(0.25f);
  ExpectNear(target->transform().position(), {2, 0, 0}, kExact);
}

TEST_F(UtilityMotionTest, TwoMovesOnOneObjectBothKeepWriting) {
  Steady(0.25f);
  utility->MoveObject(target->transform(), {0, 0, 0}, {4, 0, 0}, 1.0f);
  utility->MoveObject(target->transform(), {0, 0, 0}, {0, 8, 0}, 2.0f);
  EXPECT_EQ(Running("MoveObjectSmoothly"), 2);
  // The short move writes 0.5, 0.75 and 1.0 in the first three of these frames and ends in the
  // fourth. The long one is then at 0.125 * 5 = 0.625 and needs four more frames to reach its end
  // and finish.
  for (int i = 0; i < 4; ++i) rt.Frame(0.25f);
  EXPECT_EQ(Running("MoveObjectSmoothly"), 1) << "the short move ended by its own rule";
  for (int i = 0; i < 4; ++i) rt.Frame(0.25f);
  EXPECT_EQ(Running("MoveObjectSmoothly"), 0);
  EXPECT_EQ(target->transform().position(), Vector3(0, 8, 0));
}

TEST_F(UtilityMotionTest, ScaleWritesElapsedFactorsAndStopsShortOfTheDestination) {
  Steady(0.3f);
  target->transform().localScale({1, 1, 1});
  const Vector3 dest{3, 5, 1};
  utility->ScaleObject(*target, 1.0f, dest);
  std::vector<Vector3> seen{target->transform().localScale()};
  // The limit of ten samples stops the loop if the routine never ends; the size check below then
  // fails instead of the test hanging.
  while (Running("ScaleOverTime") > 0 && seen.size() < 10) {
    rt.Frame(0.3f);
    seen.push_back(target->transform().localScale());
  }
  // Factors 0, 0.3, 0.6, 0.9; the frame after the 0.9 write ends the routine without a write.
  ASSERT_EQ(seen.size(), 5u);
  const float factors[] = {0.0f, 0.3f, 0.6f, 0.9f, 0.9f};
  for (std::size_t k = 0; k < seen.size(); ++k)
    ExpectNear(seen[k], Vector3::Lerp({1, 1, 1}, dest, factors[k]), kExact);
}

TEST_F(UtilityMotionTest, ARoutineOfADestroyedTargetEndsAndDeactivatingTheUtilityEndsAll) {
  Steady(0.25f);
  utility->MoveObject(target->transform(), {0, 0, 0}, {4, 0, 0}, 1.0f);
  engine::Destroy(*target);
  rt.Frame(0.25f);
  rt.Frame(0.25f);
  EXPECT_EQ(Running("MoveObjectSmoothly"), 0);

  engine::GameObject& other = engine::GameObject::Create("other");
  utility->ScaleObject(other, 5.0f, {2, 2, 2});
  utility->StartTimer(*label, 9);
  // No frame is run after this, so the counts below show that deactivation ends the routines at
  // once.
  utility->gameObject().SetActive(false);
  EXPECT_EQ(Running("ScaleOverTime"), 0);
  EXPECT_EQ(Running("StartTimeTimer"), 0);
  EXPECT_EQ(label->text(), "1") << "the last written text stays";
}

TEST_F(UtilityMotionTest, CountdownShowsEachSecondAndKeepsTheOne) {
  Steady(0.25f);
  utility->StartCountdownTimer(*label, 3);
  std::vector<std::string> perSecond{label->text()};
  for (int second = 0; second < 3; ++second) {
    // Four frames of 0.25 s make one second, so a sample is taken just after each change of the
    // text.
    for (int f = 0; f < 4; ++f) rt.Frame(0.25f);
    perSecond.push_back(label->text());
  }
  EXPECT_EQ(perSecond, (std::vector<std::string>{"3", "2", "1", "1"}));
  EXPECT_EQ(Running("StartCountdown"), 0) << "ended after three seconds, with no 0 written";
}

TEST_F(UtilityMotionTest, CountUpShowsOneToNThenEnds) {
  Steady(0.5f);
  utility->StartTimer(*label, 3);
  std::vector<std::string> perSecond{label->text()};
  for (int second = 0; second < 3; ++second) {
    rt.Frame(0.5f);
    rt.Frame(0.5f);
    perSecond.push_back(label->text());
  }
  EXPECT_EQ(perSecond, (std::vector<std::string>{"1", "2", "3", "3"}));
  EXPECT_EQ(Running("StartTimeTimer"), 0);
}

TEST_F(UtilityMotionTest, TimersWithNothingToShowLeaveTheLabelAlone) {
  Steady(0.5f);
  label->text("untouched");
  // Zero and negative counts must end within the call that starts them, since no frame is run
  // before the checks.
  for (int n : {0, -2}) {
    utility->StartCountdownTimer(*label, n);
    utility->StartTimer(*label, n);
  }
  EXPECT_EQ(label->text(), "untouched");
  EXPECT_EQ(Running("StartCountdown") + Running("StartTimeTimer"), 0);

  utility->StartCountdownTimer(*label, 1);
  EXPECT_EQ(label->text(), "1");
  rt.Frame(0.5f);
  EXPECT_EQ(Running("StartCountdown"), 1);
  rt.Frame(0.5f);
  EXPECT_EQ(Running("StartCountdown"), 0);
}

TEST_F(UtilityMotionTest, FractionalTimerValuesShowTheirShortestForm) {
  Steady(0.5f);
  utility->StartCoroutine("StartCountdown", utility->StartCountdown(*label, 2.5f));
  EXPECT_EQ(label->text(), "2.5");
  rt.Frame(0.5f);
  rt.Frame(0.5f);
  EXPECT_EQ(label->text(), "1.5");
}

}  // namespace
