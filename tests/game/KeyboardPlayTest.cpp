// The whole game without a mouse, played through the real scene: from the keyboard alone and from a game
// controller alone, menu → armed → running (turning the guns) → paused → resumed → muted → back to the
// menu; and the keys that must not act twice or act where a panel has the focus.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "engine/Input.h"
#include "scenes/SandboxScene.h"
#include "support/GamePlay.h"
#include "support/ScenarioSteps.h"

namespace gameplay {
namespace {

using engine::GamepadAxis;
using engine::GamepadButton;
using engine::KeyCode;
using testsupport::Focus;

/// The signed turn from `from` to `to`, degrees in (-180, 180].
float Turn(float from, float to) {
  float d = std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
  return d == -180 ? 180 : d;
}

/// The input of one player: the keyboard, or a game controller.
struct Controls {
  const char* name;
  const char *startPrompt, *resumePrompt;  // the play prompts in this player's words
  std::function<void(GameHarness&)> confirm, pause, mute, back;
  std::function<void(GameHarness&, double)> turnLeft, turnRight;
};

void PrintTo(const Controls& c, std::ostream* os) {
  *os << c.name;
}

const Controls kKeyboard{
    "keyboard",
    "Press Space to start",
    "Press Space to resume",
    [](GameHarness& h) { h.Key(KeyCode::Return); },
    [](GameHarness& h) { h.Key(KeyCode::P); },
    [](GameHarness& h) { h.Key(KeyCode::M); },
    [](GameHarness& h) { h.Key(KeyCode::Escape); },
    [](GameHarness& h, double s) { h.HoldKey(KeyCode::LeftArrow, s); },
    [](GameHarness& h, double s) { h.HoldKey(KeyCode::D, s); },
};
const Controls kGamepad{
    "gamepad",
    "Press A to start",
    "Press A to resume",
    [](GameHarness& h) { h.Pad(GamepadButton::A); },
    [](GameHarness& h) { h.Pad(GamepadButton::Start); },
    [](GameHarness& h) { h.Pad(GamepadButton::Y); },
    [](GameHarness& h) { h.Pad(GamepadButton::B); },
    [](GameHarness& h, double s) { h.HoldPad(GamepadButton::DpadLeft, s); },
    [](GameHarness& h, double s) { h.HoldPad(GamepadButton::DpadRight, s); },
};

class NoMousePlay : public ::testing::TestWithParam<Controls> {};

TEST_P(NoMousePlay, MenuArmedRunningPausedResumedMutedAndBackToTheMenu) {
  const Controls& c = GetParam();
  GameHarness h(Returning());
  h.RunFrames(2);
  ASSERT_EQ(StateName(h), "Menu");
  EXPECT_EQ(Focus(h), "btnStart") << "the menu opens with PLAY focused";

  c.confirm(h);  // PLAY: armed, and the same press does not also start play
  ASSERT_EQ(StateName(h), "Armed");
  EXPECT_EQ(Focus(h), "") << "no focus on the play screen: the keys play";
  h.RunFrames(3);
  EXPECT_EQ(StateName(h), "Armed");
  EXPECT_EQ(h.State()["texts"]["txtControls"], c.startPrompt);

  c.confirm(h);  // the first touch
  ASSERT_EQ(StateName(h), "Running");
  EXPECT_EQ(h.State()["texts"]["txtInfo"], "Let's Roll!");
  EXPECT_TRUE(h.State()["active"]["btnPause"].get<bool>());

  // Left turns the guns counter-clockwise, right clockwise, at a steady rate (200 degrees a second).
  h.RunFrames(2);
  float before = CarrierAngle();
  c.turnLeft(h, 0.5);
  EXPECT_NEAR(Turn(before, CarrierAngle()), 100, 8);
  before = CarrierAngle();
  c.turnRight(h, 0.25);
  EXPECT_NEAR(Turn(before, CarrierAngle()), -50, 8);

  c.pause(h);
  EXPECT_EQ(StateName(h), "Paused");
  EXPECT_EQ(h.State()["texts"]["txtControls"], c.resumePrompt);
  before = CarrierAngle();
  c.turnLeft(h, 0.3);
  EXPECT_NEAR(CarrierAngle(), before, 0.01) << "nothing turns while paused";

  c.pause(h);  // resumes through the countdown, as a touch does
  EXPECT_EQ(StateName(h), "Countdown");
  c.pause(h);  // a second press during the countdown does nothing
  EXPECT_EQ(StateName(h), "Countdown");
  ASSERT_TRUE(RunUntilState(h, "Running", 3.2));

  ASSERT_TRUE(h.MusicPlaying());
  c.mute(h);
  EXPECT_EQ(h.Pref("Sound", 1), 0);
  EXPECT_EQ(h.Pref("Music", 1), 0);
  EXPECT_FALSE(h.MusicPlaying());
  EXPECT_EQ(StateName(h), "Running") << "muting does not pause";
  const std::size_t sounds = h.SoundsPlayed().size();
  h.RunSeconds(1);
  EXPECT_EQ(h.SoundsPlayed().size(), sounds) << "no shot is heard with sound off";
  c.mute(h);
  EXPECT_EQ(h.Pref("Sound", 0), 1);
  EXPECT_EQ(h.Pref("Music", 0), 1);
  EXPECT_TRUE(h.MusicPlaying());

  c.back(h);
  EXPECT_EQ(StateName(h), "Menu");
  h.RunFrames(1);
  EXPECT_EQ(Focus(h), "btnStart");
  EXPECT_FALSE(h.rt().QuitRequested());
}

INSTANTIATE_TEST_SUITE_P(Input, NoMousePlay, ::testing::Values(kKeyboard, kGamepad),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NoMousePlay, TheStickAimsLikeAFingerInItsDirection) {
  GameHarness h(Returning());
  h.RunFrames(2);
  h.Pad(GamepadButton::A);
  h.Pad(GamepadButton::A);
  ASSERT_EQ(StateName(h), "Running");
  // A finger to the right of the centre turns the carrier 90 degrees counter-clockwise, one above 180.
  struct Case {
    GamepadAxis x, y;
    float sx, sy, angle;
  };
  for (const Case& k : {Case{GamepadAxis::LeftX, GamepadAxis::LeftY, 1, 0, 90},
                        Case{GamepadAxis::LeftX, GamepadAxis::LeftY, 0, 1, 180},
                        Case{GamepadAxis::RightX, GamepadAxis::RightY, -0.8f, 0, -90}}) {
    h.Axis(k.x, k.sx);
    h.Axis(k.y, k.sy);
    h.RunFrames(3);  // the carrier follows at the next physics step
    EXPECT_NEAR(std::fabs(Turn(k.angle, CarrierAngle())), 0, 0.5) << k.sx << "," << k.sy;
    h.Axis(k.x, 0);
    h.Axis(k.y, 0);
  }
  // Inside the dead zone the stick leaves the aim alone.
  const float held = CarrierAngle();
  h.Axis(GamepadAxis::LeftX, 0.3f);
  h.RunFrames(3);
  EXPECT_NEAR(CarrierAngle(), held, 0.01);
}

TEST(NoMousePlay, GameOverKeysMoveTheFocusAndPlayKeysWaitForTheNextGame) {
  GameHarness h(Returning({.adLoadSeconds = 600}));  // no advert: Continue stays disabled
  h.RunFrames(2);
  h.Key(KeyCode::Return);
  h.Key(KeyCode::Space);
  ASSERT_TRUE(RunUntilState(h, "Over", 60));
  h.RunFrames(1);
  EXPECT_EQ(Focus(h), "btnRestart") << "Continue takes no focus while it is disabled";
  h.Key(KeyCode::P);  // no pause on the game-over panel
  EXPECT_EQ(StateName(h), "Over");
  h.Key(KeyCode::RightArrow);
  EXPECT_EQ(Focus(h), "btnHome");
  h.Key(KeyCode::LeftArrow);
  h.Key(KeyCode::Space);  // Restart
  h.RunFrames(1);
  EXPECT_EQ(StateName(h), "Armed") << "the restart's press does not also start the new game";
  EXPECT_EQ(Score(), 0);
}

TEST(NoMousePlay, ThePromptFollowsTheDeviceUsedLast) {
  GameHarness h(Returning());
  h.RunFrames(2);
  h.Click("btnStart");
  ASSERT_EQ(StateName(h), "Armed");
  EXPECT_EQ(h.State()["texts"]["txtControls"], "Touch to start");
  h.Key(KeyCode::Tab);  // a key that does nothing in play
  EXPECT_EQ(h.State()["texts"]["txtControls"], "Press Space to start");
  h.Axis(GamepadAxis::LeftY, 1);  // a stick pushed
  h.Axis(GamepadAxis::LeftY, 0);
  EXPECT_EQ(h.State()["texts"]["txtControls"], "Press A to start");
  h.Click("btnMenu");  // the mouse again: back to the menu, and PLAY by a click
  h.Click("btnStart");
  ASSERT_EQ(StateName(h), "Armed");
  EXPECT_EQ(h.State()["texts"]["txtControls"], "Touch to start");
}

TEST(NoMousePlay, TheBackKeyClosesTheOpenPanelAsItsCloseButtonDoesAndQuitsFromTheBareMenu) {
  GameHarness h;  // a first launch: the instructions card shows over the menu
  h.RunSeconds(0.5);
  ASSERT_TRUE(IsActive(h, "panelInstrution"));
  h.Key(KeyCode::Escape);
  EXPECT_FALSE(IsActive(h, "panelInstrution"));
  EXPECT_FALSE(h.rt().QuitRequested());
  EXPECT_EQ(Focus(h), "btnStart");

  // Up, held from PLAY: to the level arrow at once, to the settings button 0.4 s later.
  h.HoldKey(KeyCode::UpArrow, 0.5);
  EXPECT_EQ(Focus(h), "btnSetting");
  h.Key(KeyCode::Return);
  h.RunSeconds(0.3);
  ASSERT_TRUE(IsActive(h, "panelSetting"));
  EXPECT_EQ(Focus(h), "btnSound");
  h.Key(KeyCode::Escape);
  h.RunSeconds(0.3);  // the panel folds up as after its close button
  EXPECT_FALSE(IsActive(h, "panelSetting"));
  EXPECT_FALSE(h.rt().QuitRequested()) << "the back key closed the panel, not the game";
  EXPECT_EQ(Focus(h), "btnSetting") << "the focus is back on the button that opened it";

  h.Key(KeyCode::Escape);  // the bare menu: the phone's back key quits
  EXPECT_TRUE(h.rt().QuitRequested());
}

TEST(NoMousePlay, TheBackKeyPutsTheRatePromptOff) {
  GameHarness h(Returning({.prefs = {{"Instrution", 1}, {"rateUsCount", 5}}}));
  h.RunFrames(2);
  h.Key(KeyCode::Return);
  h.Key(KeyCode::Space);
  ASSERT_TRUE(RunUntilState(h, "Over", 60));
  h.RunSeconds(0.5);
  ASSERT_TRUE(IsActive(h, "LikeGamePopUp"));
  h.Key(KeyCode::Return);  // Yes
  ASSERT_TRUE(IsActive(h, "RateUsPopUp"));
  h.Key(KeyCode::Escape);  // Later
  EXPECT_FALSE(IsActive(h, "RateUsPopUp"));
  EXPECT_EQ(h.Pref("rateUs", -1), 0) << "put off, not declined";
  EXPECT_EQ(StateName(h), "Over") << "and the game-over panel stays";
}

TEST(NoMousePlay, TheBackKeyClosesAMessageAndAnswersAQuestionNo) {
  GameHarness sandbox({.scene = "sandbox"});
  sandbox.RunFrames(2);
  for (const char* opener : {"btnShowMessage", "btnShowQuestion"}) {
    SCOPED_TRACE(opener);
    sandbox.Click(opener);
    sandbox.RunSeconds(0.3);
    ASSERT_TRUE(IsActive(sandbox, "messagePanel"));
    sandbox.Key(KeyCode::Escape);
    sandbox.RunSeconds(0.3);
    EXPECT_FALSE(IsActive(sandbox, "messagePanel"));
  }
  EXPECT_FALSE(sandbox.LogContains(rg::sandbox::kLogMessageOk)) << "the message's close button, not its OK";
  EXPECT_FALSE(sandbox.LogContains(rg::sandbox::kLogQuestionYes));
  EXPECT_TRUE(sandbox.LogContains(rg::sandbox::kLogQuestionNo));
  EXPECT_FALSE(sandbox.rt().QuitRequested());
}

}  // namespace
}  // namespace gameplay
