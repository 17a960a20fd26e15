// Rewarded adverts: the continue button follows readiness, a watched advert continues the game, an advert
// closed early forfeits, and every request counts under "ads". Played through the real game scene with
// the simulated advert network (loads in 2 s, rewards after 5 s of watching unless set otherwise).
#include <gtest/gtest.h>

#include <string>

#include "services/RewardAds.h"
#include "support/ScenarioSteps.h"

namespace {

using testsupport::CountLines;
using testsupport::GameHarness;
using testsupport::HarnessOptions;
using testsupport::IsActive;
using testsupport::IsInteractable;
using testsupport::PlayToGameOver;
using testsupport::RunUntil;
using testsupport::StateName;

constexpr double kReadyCheck = rg::RewardAds::kReadyCheckSeconds;

HarnessOptions Installed(double loadSeconds = 2) {
  return {.adLoadSeconds = loadSeconds, .prefs = {{"Instrution", 1}}};
}

/// Plays to the game-over panel, waits for the advert, and then for a readiness check to enable the
/// continue button, which must come within one check period.
void OverWithAdvertOffered(GameHarness& h) {
  ASSERT_TRUE(PlayToGameOver(h));
  ASSERT_TRUE(RunUntil(
      h, [&] { return h.State()["adReady"].get<bool>(); }, 60));
  ASSERT_TRUE(RunUntil(
      h, [&] { return IsInteractable(h, "btnShowVideo"); }, kReadyCheck + 0.1));
}

TEST(RewardAdsTest, TheCountOfRequestsStartsAtOneAndTheButtonIsEnabledOnlyOnceAnAdvertIsReady) {
  GameHarness h(Installed(/*loadSeconds=*/30));
  h.RunFrames(2);
  EXPECT_EQ(h.Pref("ads"), 1);
  h.Click("btnStart");
  h.RunSeconds(kReadyCheck + 0.1);  // a check has run since the controller exists; nothing is loaded yet
  EXPECT_FALSE(IsInteractable(h, "btnShowVideo"));
  EXPECT_FALSE(h.State()["adReady"].get<bool>());
  OverWithAdvertOffered(h);
  EXPECT_GE(h.State()["time"].get<double>(), 30.0);
  EXPECT_TRUE(h.LogContains("HandleRewardedAdLoaded event received"));
}

TEST(RewardAdsTest, AWatchedAdvertContinuesTheGameWithItsScore) {
  GameHarness h(Installed());
  OverWithAdvertOffered(h);
  const int score = h.State()["score"].get<int>();
  h.Click("btnShowVideo");
  EXPECT_EQ(h.Pref("ads"), 2);
  h.RunFrames(2);
  EXPECT_TRUE(IsActive(h, "adOverlay"));
  EXPECT_EQ(StateName(h), "Over");

  ASSERT_TRUE(RunUntil(
      h, [&] { return h.LogContains("HandleRewardedAdRewarded event received for 1 coins"); }, 5.5));
  h.RunFrames(2);
  EXPECT_EQ(StateName(h), "Armed");  // the scene was reloaded for the continued game
  EXPECT_EQ(h.State()["score"].get<int>(), score);
  EXPECT_EQ(h.State()["continueCount"].get<int>(), 1);
  EXPECT_FALSE(h.LogContains("HandleRewardedAdClosed event received"));

  // The overlay survives the reload and stays until it is closed; closing only loads a fresh advert.
  EXPECT_TRUE(IsActive(h, "adOverlay"));
  h.Click("btnCloseAd");
  h.RunFrames(2);
  EXPECT_FALSE(IsActive(h, "adOverlay"));
  EXPECT_EQ(CountLines(h, "HandleRewardedAdClosed event received"), 1);
  EXPECT_EQ(StateName(h), "Armed");
  EXPECT_EQ(h.State()["continueCount"].get<int>(), 1);
  EXPECT_FALSE(h.State()["adReady"].get<bool>());
  h.RunSeconds(2.1);
  EXPECT_TRUE(h.State()["adReady"].get<bool>());
}

TEST(RewardAdsTest, ClosingEarlyForfeitsTheRewardAndLoadsAFreshAdvert) {
  GameHarness h(Installed());
  OverWithAdvertOffered(h);
  h.Click("btnShowVideo");
  h.RunSeconds(1);
  h.Click("btnCloseAd");
  h.RunSeconds(4.5);  // past the end of the countdown the advert would have had
  EXPECT_FALSE(h.LogContains("HandleRewardedAdRewarded"));
  EXPECT_TRUE(h.LogContains("HandleRewardedAdClosed event received"));
  EXPECT_EQ(StateName(h), "Over");
  EXPECT_EQ(h.State()["continueCount"].get<int>(), 0);
  EXPECT_TRUE(h.State()["adReady"].get<bool>());  // the fresh advert has loaded in 2 s
}

TEST(RewardAdsTest, ATapWhileNothingIsLoadedCountsAndShowsNothing) {
  GameHarness h(Installed(/*loadSeconds=*/30));
  OverWithAdvertOffered(h);
  h.Click("btnShowVideo");
  h.RunSeconds(0.5);
  h.Click("btnCloseAd");  // closed early: the button stays enabled until the next check
  ASSERT_TRUE(IsInteractable(h, "btnShowVideo"));
  ASSERT_FALSE(h.State()["adReady"].get<bool>());
  h.Click("btnShowVideo");
  h.RunFrames(2);
  EXPECT_EQ(h.Pref("ads"), 3);
  EXPECT_FALSE(IsActive(h, "adOverlay"));
  EXPECT_EQ(StateName(h), "Over");
  // The next check disables the button until the fresh advert has loaded.
  EXPECT_TRUE(RunUntil(
      h, [&] { return !IsInteractable(h, "btnShowVideo"); }, kReadyCheck + 0.1));
}

TEST(RewardAdsTest, WithoutFillTheLoadFailureIsLoggedAndNoContinueIsOffered) {
  GameHarness h({.adFill = false, .prefs = {{"Instrution", 1}}});
  ASSERT_TRUE(PlayToGameOver(h));
  h.RunSeconds(kReadyCheck + 0.1);
  EXPECT_TRUE(h.LogContains("HandleRewardedAdFailedToLoad event received with message: No fill"));
  EXPECT_FALSE(IsInteractable(h, "btnShowVideo"));
  h.Click("btnShowVideo");  // a disabled button takes no click
  h.RunFrames(2);
  EXPECT_EQ(h.Pref("ads"), 1);
  EXPECT_EQ(StateName(h), "Over");
}

TEST(RewardAdsTest, AReadyAdvertStaysReadyThroughReloads) {
  GameHarness h(Installed());
  OverWithAdvertOffered(h);
  h.Click("btnRestart");
  h.RunFrames(3);
  EXPECT_TRUE(h.State()["adReady"].get<bool>());
  h.Key(engine::KeyCode::Escape);  // home
  h.RunFrames(3);
  EXPECT_EQ(StateName(h), "Menu");
  EXPECT_TRUE(h.State()["adReady"].get<bool>());
  EXPECT_EQ(CountLines(h, "HandleRewardedAdLoaded event received"), 1);
}

}  // namespace
