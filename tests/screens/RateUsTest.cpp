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
  for (int game = kEvery + 1; game < 2 * kEvery; ++game)
    EXPECT_FALSE(PromptAtNextGameOver(h)) << "game over " << game;
  EXPECT_TRUE(PromptAtNextGameOver(h));
}

TEST(RateUsTest, EachAnswerHidesThePopUpsAndSaysWhetherThePromptComesBack) {
  const std::vector<std::string> storePage{std::string(rg::BuildSettings::StorePagePrefix) +
                                           rg::BuildSettings::PackageId};
  struct Case {
    const char* answer;
    std::vector<std::string> clicks;  // on the first popup, then on the second if there is one
    int rateUs;                       // stored afterwards
    bool asksAgain;                   // at the next prompting game over
    bool opensStore;
  } const cases[] = {
      {"rate", {"btnLikeYes", "btnRateUs"}, 1, false, true},
      {"decline", {"btnLikeNo"}, 1, false, false},
      {"later", {"btnLikeYes", "btnLater"}, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    GameHarness h(Installed({{"rateUsCount", kEvery}}));
    h.RunFrames(2);
    ASSERT_TRUE(PromptAtNextGameOver(h));
    h.Click(c.clicks[0]);
    EXPECT_FALSE(IsActive(h, "LikeGamePopUp"));
    if (c.clicks.size() > 1) {
      ASSERT_TRUE(IsActive(h, "RateUsPopUp"));
      h.Click(c.clicks[1]);
    }
    EXPECT_FALSE(IsActive(h, "RateUsPopUp"));
    EXPECT_EQ(h.Pref("rateUs"), c.rateUs);
    EXPECT_EQ(h.LinksOpened(), c.opensStore ? storePage : std::vector<std::string>{});

    // The game-over panel takes taps again, and the counter keeps rising whatever the answer.
    h.services().Prefs().SetInt("rateUsCount", 2 * kEvery);  // the next game over would be a prompting one
    EXPECT_EQ(PromptAtNextGameOver(h), c.asksAgain);
    EXPECT_EQ(h.Pref("rateUsCount"), 2 * kEvery + 1);
  }
}

}  // namespace
