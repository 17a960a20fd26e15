// Sign-in and the score sync of the games-service manager, against the local games service.
#include <gtest/gtest.h>
#include <climits>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/MainLoop.h"
#include "platform/games/GamesService.h"
#include "services/GPGSIds.h"
#include "services/GPGSManager.h"
#include "support/ScenarioSteps.h"

namespace {

using testsupport::CountLines;
using testsupport::GameHarness;
using testsupport::HarnessOptions;
using testsupport::TempDir;

/// Submits a score to the local games service of `dir`, as an earlier run of the app would have.
void SubmitBeforeStart(const std::string& dir, const char* leaderboard, int score) {
  // The service is built on this loop, so the loop is declared first and destroyed last. Both are
  // gone when the function returns, so the later run finds the score only through what was written
  // under dir.
  platform::MainLoop loop;
  platform::GamesService games(dir, loop);
  rg::RegisterGamesServiceIds(games);
  games.Initialize();
  bool taken = false;
  games.Authenticate([](bool) {});
  games.ReportScore(score, leaderboard, [&](bool ok) { taken = ok; });
  // The answers may arrive only while the loop is pumped, so a few rounds run before the result is
  // checked. A failed ASSERT leaves this helper only; the calling test goes on.
  for (int i = 0; i < 3; ++i) loop.Pump(0);
  ASSERT_TRUE(taken);
}

/// The player's best at the service now, through the running app's service; nullopt for no entry.
std::optional<std::int64_t> ServiceBest(GameHarness& h, const char* leaderboard) {
  // The callback writes to this local through a reference, so the answer has to arrive within the
  // two frames below, before the function returns.
  std::optional<std::int64_t> best;
  h.services().Games().LoadScores(
      leaderboard, platform::LeaderboardStart::TopScores, 1, platform::LeaderboardCollection::Public,
      platform::LeaderboardTimeSpan::AllTime, [&](const platform::LeaderboardScoreData& d) {
        if (d.PlayerScore()) best = d.PlayerScore()->value;
      });
  h.RunFrames(2);
  return best;
}

// One row of the sync table. An empty stored means the key is never written, and an empty service
// means the player has no entry; neither is the same as a score of 0.
struct SyncCase {
  const char* name;
  const char* leaderboard;
  const char* key;
  std::optional<int> stored;   // the key before the run
  std::optional<int> service;  // the player's best at the service before the run
  int storedAfter;
  int submits;  // "Google PostScore" answers during the sync
  std::optional<int> serviceAfter;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const SyncCase& c, std::ostream* os) {
  *os << c.name;
}

class GamesSyncTest : public ::testing::TestWithParam<SyncCase> {};

// The higher score wins on both sides. With 500 stored and 300 at the service, 500 is submitted
// once and both end at 500. With 800 at the service, the stored value rises to 800 and nothing is
// submitted. Equal scores submit nothing, and neither does a player without an entry, whose
// service side stays empty.
TEST_P(GamesSyncTest, TheStoredBestNeverGoesDown) {
  const SyncCase& c = GetParam();
  TempDir dir;
  // This has to come before the harness is built, because the game signs in and syncs during its
  // first half second. Both use the same directory, and that is how the score gets across.
  if (c.service) SubmitBeforeStart(dir.Path().string(), c.leaderboard, *c.service);
  HarnessOptions options{.dataDir = dir.Path().string(), .prefs = {{"Instrution", 1}}};
  if (c.stored) options.prefs[c.key] = *c.stored;
  GameHarness h(options);
  h.RunSeconds(0.5);

  EXPECT_TRUE(h.LogContains("Google user Login => True"));
  // The default of -1 tells a key that was never written from a stored 0.
  EXPECT_EQ(h.Pref(c.key, -1), c.storedAfter);
  EXPECT_EQ(CountLines(h, "Google PostScore => True"), c.submits);
  EXPECT_EQ(ServiceBest(h, c.leaderboard), c.serviceAfter);
}

// The last argument turns the row name into the test name suffix, so names must be unique and use
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, GamesSyncTest,
    ::testing::Values(
        SyncCase{"ServiceHigher", rg::GPGSIds::leaderboard_easy, "HighScore", 500, 800, 800, 0, 800},
        SyncCase{"ServiceLower", rg::GPGSIds::leaderboard_easy, "HighScore", 500, 300, 500, 1, 500},
        SyncCase{"Equal", rg::GPGSIds::leaderboard_easy, "HighScore", 500, 500, 500, 0, 500},
        SyncCase{"NoEntry", rg::GPGSIds::leaderboard_easy, "HighScore", 500, std::nullopt, 500, 0,
                 std::nullopt},
        SyncCase{"NothingStored", rg::GPGSIds::leaderboard_medium, "HighScoreMedium", std::nullopt, 700, 700,
                 0, 700},
        SyncCase{"HardLower", rg::GPGSIds::leaderboard_hard, "HighScoreHard", 1250, 40, 1250, 1, 1250}),
    [](const ::testing::TestParamInfo<SyncCase>& info) { return std::string(info.param.name); });

/// The lines of `h`'s log that contain one of `texts`, in log order, must be `texts` in that order.
void ExpectInOrder(const GameHarness& h, const std::vector<std::string>& texts) {
  // One pass with a cursor: a line is compared only with the next expected text and can satisfy
  // just one. Unrelated lines in between are skipped, so the texts must appear in order but need
  // not be adjacent.
  std::size_t next = 0;
  for (const std::string& line : h.LogLines())
    if (next < texts.size() && line.find(texts[next]) != std::string::npos) ++next;
  EXPECT_EQ(next, texts.size()) << "missing, in order: " << (next < texts.size() ? texts[next] : "");
}

TEST(GamesSyncLogTest, TheSyncWritesItsLinesInOrderAndAReloadDoesNotSyncAgain) {
  TempDir dir;
  // 800 at the service against 500 stored, so the log names both: the fetched value first, then
  // the stored one.
  SubmitBeforeStart(dir.Path().string(), rg::GPGSIds::leaderboard_easy, 800);
  GameHarness h({.dataDir = dir.Path().string(), .prefs = {{"Instrution", 1}, {"HighScore", 500}}});
  h.RunSeconds(0.5);
  ExpectInOrder(
      h, {"Google user Login => True", "Valid True", std::string("Id ") + rg::GPGSIds::leaderboard_easy,
          "PlayerScore Rank: 1, Value: 800, userID: local-player", "PlayerScore.userID local-player",
          "PlayerScore.formattedValue 800", "HighScore 500"});
  EXPECT_EQ(CountLines(h, "Valid "), 3);

  ASSERT_TRUE(testsupport::PlayToGameOver(h));
  h.Click("btnRestart");
  h.RunSeconds(1);
  // The log covers the whole life of the harness, so unchanged totals after the restart prove that
  // the reload neither signed in nor fetched again.
  EXPECT_EQ(CountLines(h, "Google user Login => "), 1);
  EXPECT_EQ(CountLines(h, "Valid "), 3);
}

// Being offline must not cost the player anything: all three fetches answer as invalid, the stored
// 500 stays, and no score is posted.
TEST(GamesSyncLogTest, AFailedSignInIsLoggedAndTheFetchesStillGo) {
  GameHarness h({.gamesServiceOffline = true, .prefs = {{"Instrution", 1}, {"HighScore", 500}}});
  h.RunSeconds(0.5);
  EXPECT_TRUE(h.LogContains("Google user Login => False"));
  EXPECT_EQ(CountLines(h, "Valid False"), 3);
  EXPECT_EQ(h.Pref("HighScore"), 500);
  // Matching without the result part rules out failed submits as well as accepted ones.
  EXPECT_EQ(CountLines(h, "Google PostScore"), 0);
  EXPECT_FALSE(h.State()["signedIn"].get<bool>());
}

// Whitespace around the number and a single sign are accepted, but the rest must be digits to the
// end. Values are tested on both sides of the int limits: 2147483647 parses and 2147483648 does
// not. The longest entry would overflow even 64 bits, so it must be rejected and not wrapped.
TEST(ParseScoreTest, OnlyPlainWholeNumbersParse) {
  struct {
    const char* text;
    std::optional<int> value;
  } const cases[] = {
      {"800", 800},
      {"  42 ", 42},
      {"+7", 7},
      {"-5", -5},
      {"\t12\r\n", 12},
      {"0", 0},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"1,000", std::nullopt},
      {"1 000", std::nullopt},
      {"1.5", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"- 5", std::nullopt},
      {"++1", std::nullopt},
      {"12a", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(rg::GPGSManager::ParseScore(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
