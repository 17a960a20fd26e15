// The rate prompt at every fifth game over (RateUs::kPromptEvery), until the player rates the app or
// declines.
#include <gtest/gtest.h>

#include <string>

#include "platform/PlayerPrefs.h"
#include "screens/RateUs.h"
#include "services/BuildSettings.h"
#include "support/ScenarioSteps.h"

namespace {

using testsupport::GameHarness;
using testsupport::HarnessOptions;
using testsupport::IsActive;
using testsupport::PlayToGameOver;

constexpr int kEvery = rg::RateUs::kPromptEvery;

HarnessOptions Installed(std::map<std::string, int> prefs = {}) {
  prefs.emplace("Instrution", 1);
  return {.prefs = std::move(prefs)};
}

/// Plays one more game to its end (restarting after the previous one) and says whether the first popup shows.
bool PromptAtNextGameOver(GameHarness& h) {
  if (testsupport::StateName(h) == "Over") {
    h.Click("btnRestart");
    h.RunFrames(3);
  }
  EXPECT_TRUE(PlayToGameOver(h));
  return IsActive(h, "LikeGamePopUp");
}

TEST(RateUsTest, AFreshInstallAsksAtTheFifthGameOverAndAfterLaterAgainFiveGamesOn) {
  GameHarness h;
  h.RunFrames(2);
  h.Click("btnCloseInstruction");
  EXPECT_EQ(h.Pref("rateUs", -1), 0);
  EXPECT_EQ(h.Pref("rateUsCount", -1), 1);
  for (int game = 1; game < kEvery; ++game) EXPECT_FALSE(PromptAtNextGameOver(h)) << "game over " << game;
  EXPECT_TRUE(PromptAtNextGameOver(h));
  EXPECT_EQ(h.Pref("rateUsCount"), kEvery + 1);

  h.Click("btnLikeYes");
  h.Click("btnLater");
  EXPECT_FALSE(IsActive(h, "LikeGamePopUp"));
  EXPECT_FALSE(IsActive(h, "RateUsPopUp"));
  EXPECT_EQ(h.Pref("rateUs"), 0);
  for (int game = 6; game <= 9; ++game) EXPECT_FALSE(PromptAtNextGameOver(h)) << "game over " << game;
  EXPECT_TRUE(PromptAtNextGameOver(h));
}

TEST(RateUsTest, RatingOpensTheStorePageAndEndsThePromptForGood) {
  GameHarness h(Installed({{"rateUsCount", kEvery}}));
  h.RunFrames(2);
  ASSERT_TRUE(PromptAtNextGameOver(h));
  h.Click("btnLikeYes");
  EXPECT_FALSE(IsActive(h, "LikeGamePopUp"));
  ASSERT_TRUE(IsActive(h, "RateUsPopUp"));
  h.Click("btnRateUs");
  EXPECT_FALSE(IsActive(h, "RateUsPopUp"));
  EXPECT_EQ(h.Pref("rateUs"), 1);
  EXPECT_EQ(h.LinksOpened(), (std::vector<std::string>{std::string(rg::BuildSettings::StorePagePrefix) +
                                                       rg::BuildSettings::PackageId}));

  h.Click("btnRestart");  // the game-over panel takes taps again
  h.RunFrames(3);
  EXPECT_EQ(testsupport::StateName(h), "Armed");
  h.services().Prefs().SetInt("rateUsCount", 2 * kEvery);  // the next game over would be a prompting one
  EXPECT_FALSE(PromptAtNextGameOver(h));
  EXPECT_EQ(h.Pref("rateUsCount"), 2 * kEvery + 1);
}

TEST(RateUsTest, DecliningEndsThePromptAndTheCounterKeepsRising) {
  GameHarness h(Installed({{"rateUsCount", 2 * kEvery}}));
  h.RunFrames(2);
  ASSERT_TRUE(PromptAtNextGameOver(h));
  h.Click("btnLikeNo");
  EXPECT_FALSE(IsActive(h, "LikeGamePopUp"));
  EXPECT_FALSE(IsActive(h, "RateUsPopUp"));
  EXPECT_EQ(h.Pref("rateUs"), 1);
  h.services().Prefs().SetInt("rateUsCount", 3 * kEvery);
  EXPECT_FALSE(PromptAtNextGameOver(h));
  EXPECT_EQ(h.Pref("rateUsCount"), 3 * kEvery + 1);
}

TEST(RateUsTest, LaterOnTheSecondPopUpHidesItAndTheNextPromptComesFiveGamesOn) {
  GameHarness h(Installed({{"rateUsCount", kEvery}}));
  h.RunFrames(2);
  ASSERT_TRUE(PromptAtNextGameOver(h));
  h.Click("btnLikeYes");
  h.Click("btnLater");
  EXPECT_FALSE(IsActive(h, "RateUsPopUp"));
  EXPECT_EQ(h.Pref("rateUs"), 0);
  h.services().Prefs().SetInt("rateUsCount", 2 * kEvery);
  EXPECT_TRUE(PromptAtNextGameOver(h));
}

}  // namespace
