// The keyboard and controller focus on the real screens: where it starts and the order Tab walks on
// each panel, the arrows, the focus coming back when a panel closes, and the overlays holding the back
// key (Escape or pad B closes the overlay as its close button does, and nothing under it sees the key).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/ui/Image.h"
#include "support/ScenarioSteps.h"

namespace {

using engine::GamepadButton;
using engine::KeyCode;
using testsupport::Focus;
using testsupport::GameHarness;
using testsupport::HarnessOptions;
using testsupport::IsActive;
using testsupport::IsInteractable;
using testsupport::PlayToGameOver;
using testsupport::RunUntil;
using testsupport::StateName;

HarnessOptions Returning(HarnessOptions o = {}) {
  o.prefs.emplace("Instrution", 1);
  return o;
}

/// Presses Tab (or Shift+Tab) `n` times and lists where the focus went.
std::vector<std::string> Walk(GameHarness& h, int n, bool back = false) {
  engine::InputModule& input = *h.rt().GetModule<engine::InputModule>();
  std::vector<std::string> visited;
  for (int i = 0; i < n; ++i) {
    if (back) input.Enqueue({.type = engine::InputEventType::KeyDown, .key = KeyCode::LeftShift});
    h.Key(KeyCode::Tab);
    if (back) {
      input.Enqueue({.type = engine::InputEventType::KeyUp, .key = KeyCode::LeftShift});
      h.RunFrames(1);
    }
    visited.push_back(Focus(h));
  }
  return visited;
}

/// Moves the focus with Tab until it reaches `name` (at most 12 presses).
void TabTo(GameHarness& h, const std::string& name) {
  for (int i = 0; i < 12 && Focus(h) != name; ++i) h.Key(KeyCode::Tab);
  ASSERT_EQ(Focus(h), name);
}

void OverWithAdvert(GameHarness& h) {
  ASSERT_TRUE(PlayToGameOver(h));
  ASSERT_TRUE(RunUntil(
      h, [&] { return IsInteractable(h, "btnShowVideo"); }, 12));
  h.RunFrames(1);  // the focus follows in the next frame's input
}

struct PanelCase {
  const char* panel;
  HarnessOptions options;
  std::function<void(GameHarness&)> open;
  std::string first;               // where the focus lands as the panel opens
  std::vector<std::string> order;  // Tab from there, once round
};

TEST(FocusTest, EachPanelOpensOnItsFirstButtonAndTabWalksItInReadingOrder) {
  const std::vector<PanelCase> cases = {
      {"menu",
       Returning(),
       [](GameHarness&) {},
       "btnStart",
       {"btnTheme0", "btnTheme1", "btnSetting", "btnPrev", "btnNext", "btnStart"}},
      {"instructions (first launch)",
       {},
       [](GameHarness&) {},
       "btnCloseInstruction",
       {"btnSlidePrev", "btnSlideNext", "btnCloseInstruction"}},
      {"settings",
       Returning(),
       [](GameHarness& h) {
         h.Click("btnSetting");
         h.RunSeconds(0.2);
       },
       "btnSound",
       {"btnMusic", "btnAchievements", "btnLeaderboard", "btnAbout", "btnOtherGame", "btnDisplayName",
        "btnSettingClose", "btnSound"}},
      {"game over", Returning(), OverWithAdvert, "btnShowVideo", {"btnRestart", "btnHome", "btnShowVideo"}},
      {"rate prompt",
       Returning({.prefs = {{"rateUsCount", 5}}}),
       [](GameHarness& h) { ASSERT_TRUE(PlayToGameOver(h)); },
       "btnLikeYes",
       {"btnLikeNo", "btnLikeYes"}},
      {"advert overlay",
       Returning(),
       [](GameHarness& h) {
         OverWithAdvert(h);
         h.Click("btnShowVideo");
       },
       "btnCloseAd",
       {"btnCloseAd"}},
      {"achievements",
       Returning(),
       [](GameHarness& h) {
         h.Click("btnSetting");
         h.RunSeconds(0.2);
         h.Click("btnAchievements");
       },
       "btnCloseAchievements",
       {"btnCloseAchievements"}},
      {"leaderboard",
       Returning(),
       [](GameHarness& h) {
         h.Click("btnSetting");
         h.RunSeconds(0.2);
         h.Click("btnLeaderboard");
       },
       "btnBoardEasy",
       {"btnBoardMedium", "btnBoardHard", "btnSpanDay", "btnSpanWeek", "btnSpanAllTime", "btnCloseBoards",
        "btnBoardEasy"}},
      {"display name",
       Returning(),
       [](GameHarness& h) {
         h.Click("btnSetting");
         h.RunSeconds(0.2);
         h.Click("btnDisplayName");
       },
       "fieldName",
       {"btnNameSave", "btnCloseDisplayName", "fieldName"}},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.panel);
    GameHarness h(c.options);
    h.RunFrames(2);
    c.open(h);
    h.RunFrames(2);
    EXPECT_EQ(Focus(h), c.first);
    EXPECT_EQ(Walk(h, static_cast<int>(c.order.size())), c.order);
    // Shift+Tab walks the same ring backwards.
    std::vector<std::string> back(c.order.rbegin() + 1, c.order.rend());
    back.push_back(c.order.back());
    EXPECT_EQ(Walk(h, static_cast<int>(c.order.size()), /*back=*/true), back);
  }
}

TEST(FocusTest, ArrowsAndThePadGoToTheNearestButtonThatWay) {
  GameHarness h(Returning());
  h.RunFrames(2);
  struct Step {
    std::function<void()> press;
    const char* to;
  };
  const std::vector<Step> steps = {
      {[&] { h.Key(KeyCode::DownArrow); }, "btnTheme0"},
      {[&] { h.Key(KeyCode::RightArrow); }, "btnTheme1"},
      {[&] { h.Key(KeyCode::DownArrow); }, "btnTheme1"},  // nothing below: the focus stays
      {[&] { h.Key(KeyCode::UpArrow); }, "btnStart"},
      {[&] { h.Pad(GamepadButton::DpadUp); }, "btnPrev"},
      {[&] { h.Pad(GamepadButton::DpadRight); }, "btnNext"},
      {[&] {
         h.Axis(engine::GamepadAxis::LeftY, 0.9f);  // the stick moves once per push
         h.RunFrames(3);
       },
       "btnSetting"},
      {[&] {
         h.Axis(engine::GamepadAxis::LeftY, 0);
         h.Axis(engine::GamepadAxis::LeftY, -0.9f);
       },
       "btnNext"},
  };
  for (const Step& s : steps) {
    s.press();
    EXPECT_EQ(Focus(h), s.to);
  }
  h.Key(KeyCode::Return);  // the next level
  EXPECT_EQ(h.State()["levelType"], 1);
}

TEST(FocusTest, ClosingThePanelGivesTheFocusBackToTheButtonThatOpenedIt) {
  GameHarness h(Returning());
  h.RunFrames(2);
  TabTo(h, "btnSetting");
  h.Key(KeyCode::Return);
  h.RunSeconds(0.2);
  ASSERT_TRUE(IsActive(h, "panelSetting"));
  EXPECT_EQ(Focus(h), "btnSound");
  h.Key(KeyCode::Space);  // sound off, from the keyboard
  EXPECT_EQ(h.Pref("Sound", 1), 0);
  TabTo(h, "btnSettingClose");
  h.Key(KeyCode::Return);
  h.RunSeconds(0.3);
  ASSERT_FALSE(IsActive(h, "panelSetting"));
  EXPECT_EQ(Focus(h), "btnSetting");
}

TEST(FocusTest, TheMuteKeyShowsOnTheSettingsSwitchesLikeTheirOwnButtons) {
  GameHarness h(Returning());
  h.RunFrames(2);
  auto picture = [&](const char* button) {
    return h.rt().FindObject(button, true)->GetComponent<engine::ui::Image>()->sprite().name;
  };
  const std::string soundOn = picture("btnSound"), musicOn = picture("btnMusic");
  h.Key(KeyCode::M);  // with the panel closed
  h.Click("btnSetting");
  h.RunSeconds(0.2);
  EXPECT_NE(picture("btnSound"), soundOn);
  EXPECT_NE(picture("btnMusic"), musicOn);
  h.Pad(GamepadButton::Y);  // with the panel open
  EXPECT_EQ(picture("btnSound"), soundOn);
  EXPECT_EQ(picture("btnMusic"), musicOn);
  // Either switch off: the mute key turns both off, not one on.
  h.Click("btnMusic");
  h.Key(KeyCode::M);
  EXPECT_EQ(h.Pref("Sound", 1), 0);
  EXPECT_EQ(h.Pref("Music", 1), 0);
}

TEST(FocusTest, TheBackKeyOnAWatchedAdvertClosesItAndKeepsTheReward) {
  for (const bool pad : {false, true}) {
    SCOPED_TRACE(pad ? "pad B" : "Escape");
    GameHarness h(Returning());
    h.RunFrames(2);
    OverWithAdvert(h);
    const int score = h.State()["score"];
    EXPECT_EQ(Focus(h), "btnShowVideo");
    h.Key(KeyCode::Return);
    ASSERT_TRUE(IsActive(h, "adOverlay"));
    // The reward is earned when the countdown ends: the game reloads, armed with its score, under the
    // overlay that still says so.
    ASSERT_TRUE(RunUntil(
        h, [&] { return StateName(h) == "Armed"; }, 6));
    ASSERT_TRUE(IsActive(h, "adOverlay"));
    EXPECT_EQ(Focus(h), "btnCloseAd");
    if (pad)
      h.Pad(GamepadButton::B);
    else
      h.Key(KeyCode::Escape);
    h.RunFrames(2);
    EXPECT_FALSE(IsActive(h, "adOverlay"));
    EXPECT_EQ(StateName(h), "Armed") << "the back key must not reach the game under the overlay";
    EXPECT_EQ(h.State()["score"], score);
    EXPECT_EQ(h.State()["continueCount"], 1);
    EXPECT_FALSE(h.rt().QuitRequested());
  }
}

TEST(FocusTest, TheBackKeyDuringTheAdvertIsItsCloseButton) {
  GameHarness h(Returning());
  h.RunFrames(2);
  OverWithAdvert(h);
  h.Click("btnShowVideo");
  h.RunSeconds(1);
  h.Key(KeyCode::Escape);
  h.RunFrames(2);
  EXPECT_FALSE(IsActive(h, "adOverlay"));
  EXPECT_EQ(StateName(h), "Over") << "closed early: no reward, and not home either";
  EXPECT_EQ(h.State()["continueCount"], 0);
  EXPECT_TRUE(h.LogContains("HandleRewardedAdClosed event received"));
  // With the overlay gone the back key is the game's again.
  h.Key(KeyCode::Escape);
  EXPECT_EQ(StateName(h), "Menu");
}

TEST(FocusTest, TheBackKeyOnTheGamesServiceScreenClosesItInsteadOfQuitting) {
  GameHarness h(Returning());
  h.RunSeconds(0.5);
  h.Click("btnSetting");
  h.RunSeconds(0.2);
  h.Click("btnAchievements");
  ASSERT_TRUE(IsActive(h, "panelAchievements"));
  h.Key(KeyCode::Escape);
  EXPECT_FALSE(IsActive(h, "panelAchievements"));
  EXPECT_TRUE(IsActive(h, "panelSetting"));
  EXPECT_FALSE(h.rt().QuitRequested());
  EXPECT_EQ(Focus(h), "btnAchievements") << "the focus goes back to the button clicked to open it";
}

}  // namespace
