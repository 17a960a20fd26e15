// The intro scene: it plays its clip to the end and goes on to the game, or skips there at a tap, with
// the surviving managers made by the intro.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/video/VideoPlayer.h"
#include "scenes/IntroScene.h"
#include "scenes/art/Intro.h"
#include "screens/UIManager.h"
#include "support/ScenarioSteps.h"

namespace {

using testsupport::GameHarness;
using testsupport::HarnessOptions;
using testsupport::StateName;

HarnessOptions FromIntro() {
  return {.prefs = {{"Instrution", 1}}, .scene = "Intro"};
}

double Now(GameHarness& h) {
  return h.rt().time().time;
}

TEST(IntroSceneTest, PlaysToItsEndThenLoadsTheGameKeepingTheManagersItMade) {
  GameHarness h(FromIntro());
  h.RunFrames(1);
  EXPECT_EQ(h.rt().ActiveSceneName(), "Intro");
  EXPECT_EQ(StateName(h), "None");
  // Kept so that the same object can be recognised after the scene change.
  rg::UIManager* manager = rg::UIManager::Instance.Get();
  ASSERT_NE(manager, nullptr) << "the first scene makes the surviving managers";
  EXPECT_TRUE(h.MusicPlaying());
  engine::VideoPlayer* player = h.rt().FindObjectOfType<engine::VideoPlayer>();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->isPlaying());

  // The cast keeps the fraction: 100 frames at 30 per second would last 3.33 seconds, not 3.
  const double length = static_cast<double>(rg::kIntroFrameCount) / rg::kIntroFps;
  // Stops 0.05 seconds short, three frames at 60 per second, to show that the intro does not leave
  // early.
  testsupport::RunUntil(h, [&] { return Now(h) >= length - 0.05; });
  EXPECT_EQ(h.rt().ActiveSceneName(), "Intro");
  ASSERT_TRUE(testsupport::RunUntil(
      h, [&] { return h.rt().ActiveSceneName() == "Game"; }, 0.2));
  // The change may come up to two 60 Hz frames, about 0.033 seconds, from the clip's end.
  EXPECT_NEAR(Now(h), length, 2.0 / 60);

  h.RunFrames(1);
  EXPECT_EQ(StateName(h), "Menu");
  EXPECT_EQ(rg::UIManager::Instance.Get(), manager);
  EXPECT_EQ(h.rt().FindObjectsOfType<rg::UIManager>(true).size(), 1u)
      << "the game scene's copy removed itself";
  EXPECT_TRUE(h.MusicPlaying());
}

TEST(IntroSceneTest, ATapSkipsToTheGameAndPressesNothingThere) {
  GameHarness h(FromIntro());
  h.RunSeconds(1);
  const engine::Vector2 centre{540, 960};
  h.Tap(centre.x, centre.y);
  EXPECT_EQ(h.rt().ActiveSceneName(), "Game");
  // The tap came after one second, so only 0.1 seconds remain for the skip; waiting for the clip's
  // end would not pass.
  EXPECT_LT(Now(h), 1.1);

  h.RunFrames(2);
  // The tap's spot is the start button's in the game's menu, which the release must not have clicked.
  engine::GameObject* start = h.rt().FindObject("btnStart");
  ASSERT_NE(start, nullptr);
  // Without this check, staying in the menu would prove nothing if the button were moved away from
  // the tap.
  ASSERT_TRUE(start->GetComponent<engine::ui::RectTransform>()->ContainsScreenPoint(centre));
  EXPECT_EQ(StateName(h), "Menu");
}

TEST(IntroSceneTest, SubmitFromTheKeysOrAControllerSkipsToTheMenuWithPlayFocused) {
  for (const bool pad : {false, true}) {
    SCOPED_TRACE(pad ? "pad A" : "Return");
    // A new harness per round, because the first press has already left the intro.
    GameHarness h(FromIntro());
    h.RunSeconds(0.5);
    if (pad)
      h.Pad(engine::GamepadButton::A);
    else
      h.Key(engine::KeyCode::Return);
    EXPECT_EQ(h.rt().ActiveSceneName(), "Game");
    EXPECT_LT(Now(h), 0.6);
    h.RunFrames(2);
    EXPECT_EQ(StateName(h), "Menu") << "the press that skipped does not also press PLAY";
    // Play is focused but not pressed, so a further submit is needed to start.
    EXPECT_EQ(h.State()["focus"], "btnStart");
  }
}

TEST(IntroSceneTest, FramesArePaintedBottomRowFirstAtTheClipsSize) {
  const engine::VideoClip clip = rg::IntroClip(45, 80);
  ASSERT_TRUE(clip.valid());
  EXPECT_EQ(clip.frameCount, rg::kIntroFrameCount);
  EXPECT_EQ(clip.frameRate, rg::kIntroFps);
  engine::VideoFrame frame;
  // Fills the frame for number 40, which is then compared with the same picture made directly.
  clip.generator(40, frame);
  const engine::Image picture = rg::MakeIntroFrame(40, 45, 80);
  ASSERT_EQ(frame.width, 45);
  ASSERT_EQ(frame.height, 80);
  // Equal sizes keep the row comparisons below within both buffers.
  ASSERT_EQ(frame.rgba.size(), picture.rgba.size());
  const std::size_t row = 45 * 4;
  // Picture row y must equal frame row 79 - y. With 180 bytes per row, picture bytes 0..179 are
  // matched with frame bytes 14220..14399.
  for (int y = 0; y < 80; ++y)
    ASSERT_TRUE(std::equal(picture.rgba.begin() + static_cast<std::ptrdiff_t>(row * y),
                           picture.rgba.begin() + static_cast<std::ptrdiff_t>(row * (y + 1)),
                           frame.rgba.begin() + static_cast<std::ptrdiff_t>(row * (79 - y))))
        << "row " << y;
}

}  // namespace
