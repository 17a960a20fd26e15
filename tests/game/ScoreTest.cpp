// Scores and best scores through play: the best of each level only ever rises, whatever a continue
// restores or the games service's score sync writes behind a running scene, and the stored best earns its
// achievements in every new game.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/GamePlay.h"
#include "support/TempDirectory.h"

namespace gameplay {
namespace {

/// Indices in the log of the first line mentioning each id; -1 when absent.
std::vector<int> FirstMentions(const std::vector<std::string>& lines, const std::vector<std::string>& ids) {
  std::vector<int> at;
  for (const std::string& id : ids) {
    int found = -1;
    for (int i = 0; i < static_cast<int>(lines.size()) && found < 0; ++i)
      if (lines[i].find("progress") != std::string::npos && lines[i].find(id) != std::string::npos) found = i;
    at.push_back(found);
  }
  return at;
}

TEST(Scores, AnEqualScoreIsNoNewBestAndTheNextKillRaisesItAtOnce) {
  GameHarness h(Returning({.prefs = {{"HighScore", 10}, {"HighScoreMedium", 70}}}));
  StartFromMenu(h);
  h.RunFrames(1);
  EXPECT_EQ(h.State()["highScore"], 10);
  EXPECT_EQ(h.State()["texts"]["txtHighScoreGameOver"], "10");
  ASSERT_TRUE(ScoreAtLeast(h, 10, 40));
  EXPECT_EQ(h.State()["highScore"], 10);
  ASSERT_TRUE(ScoreAtLeast(h, 15, 40));
  EXPECT_EQ(h.State()["highScore"], 15);
  EXPECT_EQ(h.Pref("HighScore"), 15);
  EXPECT_EQ(h.Pref("HighScoreMedium"), 70);  // other levels' bests are untouched

  // The medium level shows and raises its own best.
  h.Key(engine::KeyCode::Escape);
  h.Click("btnNext");
  StartFromMenu(h);
  h.RunFrames(1);
  EXPECT_EQ(h.State()["highScore"], 70);
  EXPECT_FLOAT_EQ(h.State()["moveForwardSpeed"].get<float>(), rg::rules::kLevelEnemySpeed[1]);
}

TEST(Scores, AContinueBelowTheStoredBestLeavesItUnchanged) {
  GameHarness h(Returning({.prefs = {{"HighScore", 500}, {"rateUs", 1}}}));
  StartFromMenu(h);
  ASSERT_TRUE(ScoreAtLeast(h, 5, 30));
  const int score = Score();
  ASSERT_TRUE(LoseWithoutKill(h));
  ASSERT_TRUE(RunUntilState(h, "Over", 1));
  ASSERT_TRUE(RunUntil(
      h, [] { return rg::GameManager::Instance->btnShowVideo->interactable(); }, 6));
  h.Click("btnShowVideo");
  ASSERT_TRUE(RunUntilState(h, "Armed", 6));
  EXPECT_EQ(Score(), score);
  EXPECT_EQ(h.Pref("HighScore"), 500);
  h.RunFrames(1);
  EXPECT_EQ(h.State()["highScore"], 500);
  EXPECT_EQ(h.State()["texts"]["txtHighScoreGameOver"], "500");
}

TEST(Scores, TheStoredBestRequestsItsAchievementsOnTheFirstFrameHighestFirst) {
  GameHarness h(Returning({.prefs = {{"HighScore", 800}}}));
  h.RunSeconds(0.5);  // sign-in done
  StartFromMenu(h);
  h.RunSeconds(0.2);  // the unlock answers arrive
  const std::vector<int> at =
      FirstMentions(h.LogLines(), {"rg.achievement.fantastic", "rg.achievement.wohooo",
                                   "rg.achievement.first_quarter", "rg.achievement.howdy"});
  ASSERT_GE(at[0], 0);
  EXPECT_LT(at[0], at[1]);
  EXPECT_LT(at[1], at[2]);
  EXPECT_EQ(at[3], -1);  // 1000 is not reached
  EXPECT_TRUE(h.LogContains("Achievement unlock => True"));
}

TEST(Scores, ASyncedHigherBestIsNeverLoweredByTheRunningScene) {
  const testsupport::TempDirectory data;
  const std::filesystem::path& dir = data.Path();
  {
    // A first run reaches 10 and leaves: the games service keeps 10 on the easy leaderboard.
    GameHarness first(Returning({.dataDir = dir.string()}));
    StartFromMenu(first);
    ASSERT_TRUE(ScoreAtLeast(first, 10, 40));
    first.Key(engine::KeyCode::Escape);
    first.RunSeconds(0.2);
  }
  {
    // This device's stored best reads 0, and the game is armed before the sync answers.
    GameHarness h(Returning({.dataDir = dir.string(), .prefs = {{"HighScore", 0}}}));
    h.Click("btnStart");
    ASSERT_EQ(StateName(h), "Armed");
    EXPECT_EQ(h.State()["highScore"], 0);  // the scene's copy, loaded on the controller's first frame
    h.RunSeconds(0.3);
    ASSERT_EQ(h.Pref("HighScore"), 10) << "the sync raised the stored best behind the scene";

    ASSERT_TRUE(ScoreAtLeast(h, 5, 30));
    EXPECT_EQ(h.Pref("HighScore"), 10);  // 5 beats the scene's copy but not the stored best
    ASSERT_TRUE(ScoreAtLeast(h, 15, 40));
    EXPECT_EQ(h.Pref("HighScore"), 15);
    EXPECT_EQ(h.State()["highScore"], 15);
  }
}

}  // namespace
}  // namespace gameplay
