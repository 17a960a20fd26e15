// The game's own games-service screens, played through the settings with taps, keys, a controller and
// typed text, against the local games service (whose file a test fills beforehand, as earlier games
// would have), read back through the state object.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/Services.h"
#include "platform/games/GamesService.h"
#include "platform/games/GamesStore.h"
#include "services/GPGSIds.h"
#include "support/ScenarioSteps.h"

namespace {

using testsupport::Focus;
using testsupport::GameHarness;
using testsupport::IsActive;
using testsupport::TempDir;

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The local service's file as a player's earlier games left it.
void EarlierGames(const TempDir& dir, std::int64_t easyBest, bool pickupUnlocked) {
  platform::GamesStore store(dir.Path() / "games.sqlite");
  const std::string me = platform::GamesService::kLocalUserId;
  if (easyBest > 0) store.SubmitScore(rg::GPGSIds::leaderboard_easy, me, easyBest, Now());
  if (pickupUnlocked) store.ReportProgress(rg::GPGSIds::achievement_snailed_it, me, 100, Now());
}

class ServiceScreensTest : public ::testing::Test {
 protected:
  void Start(bool offline = false) {
    h = std::make_unique<GameHarness>(testsupport::HarnessOptions{
        .gamesServiceOffline = offline, .dataDir = dir.Path().string(), .prefs = {{"Instrution", 1}}});
    h->RunSeconds(0.5);  // signed in, synced
    h->Click("btnSetting");
    h->RunSeconds(0.2);
  }
  nlohmann::json Screen(const char* key) { return h->State()[key]; }
  std::string UserName() { return platform::CurrentServices().games->UserName(); }

  TempDir dir;
  std::unique_ptr<GameHarness> h;
};

TEST_F(ServiceScreensTest, TheBoardShowsThePlayersRowHighlightedOnEachSpanAndLevel) {
  EarlierGames(dir, 800, false);
  Start();
  h->Click("btnLeaderboard");
  EXPECT_EQ(Screen("boards")["status"], "loading");  // the pages answer at the next frame
  h->RunFrames(2);
  nlohmann::json b = Screen("boards");
  ASSERT_TRUE(b["open"].get<bool>());
  EXPECT_TRUE(IsActive(*h, "panelBoards"));
  EXPECT_EQ(b["level"], "easy");
  EXPECT_EQ(b["span"], "allTime");
  EXPECT_EQ(b["status"], "shown");
  ASSERT_EQ(b["rows"].size(), 1u);
  EXPECT_EQ(b["rows"][0]["rank"], 1);
  EXPECT_EQ(b["rows"][0]["score"], "800");
  EXPECT_EQ(b["rows"][0]["name"], UserName());
  EXPECT_EQ(b["highlighted"], 0);
  EXPECT_EQ(testsupport::TextOf(*h, "txtBoardRank"), "Your rank: 1 of 1");
  EXPECT_TRUE(IsActive(*h, "boardRow0"));
  EXPECT_FALSE(IsActive(*h, "boardRow1"));

  // Today and this week hold the same best; a click chooses each span.
  for (const auto& [button, span] : {std::pair{"btnSpanDay", "daily"}, {"btnSpanWeek", "weekly"}}) {
    h->Click(button);
    h->RunFrames(2);
    b = Screen("boards");
    EXPECT_EQ(b["span"], span);
    EXPECT_EQ(b["status"], "shown");
    EXPECT_EQ(b["rows"].size(), 1u);
  }

  // The keys go on from the button clicked last: up to the hard board, left to medium, Return.
  h->Click("btnSpanAllTime");
  h->RunFrames(2);
  EXPECT_EQ(Focus(*h), "btnSpanAllTime");
  h->Key(engine::KeyCode::UpArrow);
  EXPECT_EQ(Focus(*h), "btnBoardHard");
  h->Key(engine::KeyCode::LeftArrow);
  ASSERT_EQ(Focus(*h), "btnBoardMedium");
  h->Key(engine::KeyCode::Return);
  h->RunFrames(2);
  b = Screen("boards");
  EXPECT_EQ(b["level"], "medium");
  EXPECT_EQ(b["board"], rg::GPGSIds::leaderboard_medium);
  EXPECT_EQ(b["status"], "empty");
  EXPECT_EQ(b["message"], "No scores on this board yet.");
  EXPECT_TRUE(b["rows"].empty());
  EXPECT_TRUE(b["highlighted"].is_null());
  EXPECT_EQ(testsupport::TextOf(*h, "txtBoardStatus"), "No scores on this board yet.");

  // Escape closes the board as its Close button does, back to the settings.
  h->Key(engine::KeyCode::Escape);
  EXPECT_FALSE(IsActive(*h, "panelBoards"));
  EXPECT_TRUE(IsActive(*h, "panelSetting"));
  EXPECT_FALSE(Screen("boards")["open"].get<bool>());
}

TEST_F(ServiceScreensTest, TheBoardOpensOnTheMenusLevelAndAControllerClosesIt) {
  Start();
  h->Click("btnSettingClose");
  h->RunSeconds(0.2);
  h->Click("btnNext");
  h->Click("btnNext");  // HARD
  h->Click("btnSetting");
  h->RunSeconds(0.2);
  h->Click("btnLeaderboard");
  h->RunFrames(2);
  EXPECT_EQ(Screen("boards")["level"], "hard");
  EXPECT_EQ(testsupport::TextOf(*h, "txtBoardTitle"), "LEADERBOARD HARD");
  h->Pad(engine::GamepadButton::B);
  EXPECT_FALSE(IsActive(*h, "panelBoards"));
  EXPECT_TRUE(IsActive(*h, "panelSetting"));
}

TEST_F(ServiceScreensTest, EveryAchievementWithItsDayAndShare) {
  EarlierGames(dir, 0, true);
  Start();
  h->Click("btnAchievements");
  h->RunFrames(2);
  const nlohmann::json a = Screen("achievements");
  ASSERT_TRUE(a["open"].get<bool>());
  EXPECT_EQ(a["status"], "shown");
  ASSERT_EQ(a["rows"].size(), 7u);
  int unlocked = 0;
  for (const auto& row : a["rows"]) {
    SCOPED_TRACE(row.dump());
    if (row["title"] == "Snailed It!") {
      EXPECT_TRUE(row["unlocked"].get<bool>());
      EXPECT_EQ(row["unlockedOn"].get<std::string>().size(), 10u);  // 2027-01-04
      EXPECT_EQ(row["share"], "100% of players have it");           // the one local player
      EXPECT_EQ(row["detail"],
                "Unlocked " + row["unlockedOn"].get<std::string>() + " - 100% of players have it");
      ++unlocked;
    } else {
      EXPECT_FALSE(row["unlocked"].get<bool>());
      EXPECT_EQ(row["detail"], "Locked - 0% of players have it");
    }
  }
  EXPECT_EQ(unlocked, 1);
  EXPECT_EQ(testsupport::TextOf(*h, "txtAchievementsTitle"), "ACHIEVEMENTS 1/7");
  EXPECT_TRUE(IsActive(*h, "achievementRow6"));
  h->Click("btnCloseAchievements");
  EXPECT_FALSE(IsActive(*h, "panelAchievements"));
  EXPECT_TRUE(IsActive(*h, "panelSetting"));
}

TEST_F(ServiceScreensTest, OfflineTheScreensSayWhyNothingShows) {
  Start(/*offline=*/true);
  h->Click("btnLeaderboard");
  h->RunFrames(2);
  const nlohmann::json b = Screen("boards");
  EXPECT_EQ(b["status"], "failed");
  EXPECT_EQ(b["message"], "Not signed in to the games service: the scores cannot be loaded.");
  EXPECT_TRUE(b["rows"].empty());
  EXPECT_TRUE(IsActive(*h, "txtBoardStatus"));
  EXPECT_FALSE(IsActive(*h, "txtBoardRank"));
  h->Click("btnCloseBoards");

  h->Click("btnAchievements");
  h->RunFrames(2);
  const nlohmann::json a = Screen("achievements");
  EXPECT_EQ(a["status"], "failed");
  EXPECT_EQ(a["message"], "Not signed in to the games service: the achievements cannot be loaded.");
  EXPECT_FALSE(IsActive(*h, "achievementRow0"));
  h->Key(engine::KeyCode::Escape);

  h->Click("btnDisplayName");
  h->Type("Ann");
  h->Click("btnNameSave");
  h->RunFrames(2);
  EXPECT_EQ(Screen("displayName")["status"], "refused");
  EXPECT_EQ(Screen("displayName")["message"], "Sign in to set a name.");
}

TEST_F(ServiceScreensTest, ANameTypedInTheSettingsShowsOnTheBoard) {
  EarlierGames(dir, 300, false);
  Start();
  h->Click("btnDisplayName");
  nlohmann::json d = Screen("displayName");
  ASSERT_TRUE(d["open"].get<bool>());
  EXPECT_TRUE(d["editing"].get<bool>());  // typing goes in at once
  EXPECT_EQ(d["text"], UserName());
  EXPECT_EQ(Focus(*h), "fieldName");

  // Empty the field, type a name with a letter the service refuses, and see its rule in words.
  for (std::size_t i = UserName().size(); i > 0; --i) h->Key(engine::KeyCode::Backspace);
  EXPECT_EQ(Screen("displayName")["text"], "");
  h->Type("Ann M\xc3\xa9");
  d = Screen("displayName");
  EXPECT_EQ(d["text"], "Ann M\xc3\xa9");
  EXPECT_EQ(d["caret"], 6);  // characters, not bytes
  EXPECT_EQ(testsupport::TextOf(*h, "fieldNameText"), "Ann M\xc3\xa9|");
  h->Key(engine::KeyCode::M);  // the M key of a letter typed is no mute key while the field edits
  EXPECT_EQ(h->Pref("Sound", 1), 1);
  EXPECT_EQ(Screen("displayName")["text"], "Ann M\xc3\xa9");
  h->Key(engine::KeyCode::Return);  // Return in the field saves
  h->RunFrames(2);
  d = Screen("displayName");
  EXPECT_EQ(d["status"], "refused");
  EXPECT_EQ(d["message"], "A name may have only letters, digits, spaces and . _ -");
  EXPECT_EQ(testsupport::TextOf(*h, "txtNameMessage"), d["message"]);

  // The accented letter goes whole with one backspace; the caret moves by characters.
  h->Key(engine::KeyCode::Backspace);
  EXPECT_EQ(Screen("displayName")["text"], "Ann M");
  h->Key(engine::KeyCode::LeftArrow);
  h->Key(engine::KeyCode::LeftArrow);
  h->Type("-");
  EXPECT_EQ(Screen("displayName")["text"], "Ann- M");
  EXPECT_EQ(Screen("displayName")["caret"], 4);
  h->Key(engine::KeyCode::End);
  h->Type("ay");
  h->Click("btnNameSave");
  h->RunFrames(2);
  d = Screen("displayName");
  EXPECT_EQ(d["status"], "saved");
  EXPECT_EQ(testsupport::TextOf(*h, "txtNameCurrent"), "On the boards: Ann- May");

  h->Key(engine::KeyCode::Escape);
  EXPECT_FALSE(IsActive(*h, "panelDisplayName"));
  EXPECT_FALSE(Screen("displayName")["editing"].get<bool>());
  h->Click("btnLeaderboard");
  h->RunFrames(2);
  const nlohmann::json b = Screen("boards");
  ASSERT_EQ(b["rows"].size(), 1u);
  EXPECT_EQ(b["rows"][0]["name"], "Ann- May");
  EXPECT_EQ(b["rows"][0]["mine"], true);
}

TEST_F(ServiceScreensTest, TheFieldKeepsAtMostTwentyFourCharactersAndNoControlBytes) {
  Start();
  h->Click("btnDisplayName");
  h->Key(engine::KeyCode::Home);
  for (std::size_t i = UserName().size(); i > 0; --i) h->Key(engine::KeyCode::Delete);
  h->Type("abc\x01\x7f\xff\xc3(def");  // control bytes and broken UTF-8 are dropped
  EXPECT_EQ(Screen("displayName")["text"], "abc(def");
  h->Type(std::string(40, 'x'));
  EXPECT_EQ(Screen("displayName")["text"], "abc(def" + std::string(17, 'x'));
  h->Type("\xe2\x82\xac");  // full: nothing more goes in
  EXPECT_EQ(Screen("displayName")["text"].get<std::string>().size(), 24u);
}

TEST(ServiceScreensScript, AScriptTypesTheNameThroughTheTextVerb) {
  testsupport::GameHarness h({.prefs = {{"Instrution", 1}},
                              .script = "0.5 button btnSetting\n"
                                        "0.8 button btnDisplayName\n"
                                        "0.9 key lctrl\n"  // a key without text types nothing
                                        "1.0 text  Zoe K\n"});
  h.RunSeconds(1.2);
  const std::string typed = h.State()["displayName"]["text"];
  EXPECT_EQ(typed.substr(typed.size() - 5), "Zoe K");
}

}  // namespace
