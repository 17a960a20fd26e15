// The settings panel: the fill animation, the games service's screens and the outbound links.
#include <gtest/gtest.h>

#include <string>

#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "support/ScenarioSteps.h"

namespace {

using testsupport::GameHarness;
using testsupport::IsActive;

// Plays the settings panel through the real game scene by clicking named objects, then reads the
// result from active flags, fill amount, label texts and the recorded links. The fixture gives
// each test a fresh harness that has already run two frames, so clicks land on a started scene.
// The panel animates and the service screens answer over frames, so tests must run frames or
// seconds between a click and a check that depends on it.
class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() : h({.prefs = {{"Instrution", 1}}}) { h.RunFrames(2); }

  float Fill() {
    // Passing true also finds inactive objects, so the fill can still be read once the panel has
    // hidden. The object and its Image must exist, as neither pointer is checked.
    return h.rt().FindObject("imgFillSetting", true)->GetComponent<engine::ui::Image>()->fillAmount();
  }
  std::string Label(const std::string& name) {
    return h.rt().FindObject(name, true)->GetComponent<engine::ui::Text>()->text();
  }

  GameHarness h;
};

TEST_F(SettingsTest, OpeningFillsInAboutATenthOfASecondAndClosingEmptiesThenHides) {
  EXPECT_FALSE(IsActive(h, "panelSetting"));
  h.Click("btnSetting");
  EXPECT_TRUE(IsActive(h, "panelSetting"));
  EXPECT_GT(Fill(), 0.0f);
  h.RunFrames(2);
  EXPECT_LT(Fill(), 1.0f);  // steps of 10 x frame time: 1/6 at 60 frames a second
  // Six more frames at 1/6 each are enough from any starting fill; the exact comparison also
  // requires the fill to stop at 1 without overshooting.
  h.RunSeconds(0.1);
  EXPECT_EQ(Fill(), 1.0f);

  h.Click("btnSettingClose");
  // The panel must stay active while it empties, since hiding comes only at the end.
  EXPECT_TRUE(IsActive(h, "panelSetting"));
  EXPECT_LT(Fill(), 1.0f);
  h.RunSeconds(0.15);
  EXPECT_EQ(Fill(), 0.0f);
  EXPECT_FALSE(IsActive(h, "panelSetting"));

  h.Click("btnStart");  // the menu under the closed panel takes taps again
  EXPECT_EQ(testsupport::StateName(h), "Armed");
}

TEST_F(SettingsTest, ClosingWhileStillOpeningHidesThePanel) {
  h.Click("btnSetting");
  // No frames are run between the two clicks, so the close arrives while the fill is still
  // partial.
  h.Click("btnSettingClose");
  h.RunSeconds(0.3);
  EXPECT_FALSE(IsActive(h, "panelSetting"));
  h.Click("btnSetting");  // and it opens fully again
  h.RunSeconds(0.2);
  EXPECT_EQ(Fill(), 1.0f);
}

TEST_F(SettingsTest, AchievementsAndLeaderboardsOpenTheGamesOwnScreensOverEverything) {
  h.RunSeconds(0.5);  // signed in
  h.Click("btnSetting");
  h.RunSeconds(0.2);
  h.Click("btnAchievements");
  // The rows are requested by the click and arrive on a later frame.
  h.RunFrames(2);
  ASSERT_TRUE(IsActive(h, "panelAchievements"));
  EXPECT_EQ(Label("txtAchievementsTitle"), "ACHIEVEMENTS 0/7");
  EXPECT_EQ(Label("achievementRow6Title"), "Snailed It!");
  EXPECT_FALSE(IsActive(h, "servicesOverlay"));  // the service's own screen stays shut
  h.Click("btnCloseAchievements");
  EXPECT_FALSE(IsActive(h, "panelAchievements"));
  EXPECT_TRUE(IsActive(h, "panelSetting"));

  h.Click("btnLeaderboard");  // the menu's level, all time
  h.RunFrames(2);
  ASSERT_TRUE(IsActive(h, "panelBoards"));
  EXPECT_EQ(Label("txtBoardTitle"), "LEADERBOARD EASY");
  EXPECT_EQ(Label("txtBoardStatus"), "No scores on this board yet.");
  h.Click("btnCloseBoards");
  EXPECT_FALSE(IsActive(h, "panelBoards"));
  EXPECT_TRUE(IsActive(h, "panelSetting"));
}

TEST_F(SettingsTest, AboutAndOtherGamesOpenTheirLinks) {
  h.Click("btnSetting");
  h.RunSeconds(0.2);
  h.Click("btnAbout");
  h.Click("btnOtherGame");
  // Compares the whole list, so an extra link or a swapped order fails too.
  EXPECT_EQ(h.LinksOpened(), (std::vector<std::string>{"https://ringguard.example",
                                                       "market://details?id=com.ringguard.orbit"}));
}

}  // namespace
