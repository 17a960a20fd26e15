/*
 * Runs the games service against a temporary directory and a hand-pumped main loop, so a test
 * decides when an answer may arrive. A request is made, the loop is pumped once, and the callback
 * has then filled a local that the test compares. The services of one test share its directory, so
 * destroying one and making another stands for a second run of the game on the same store. The
 * usual order is register, Initialize, Authenticate, then requests; some tests leave steps out to
 * see the refusal. The last test drives the store directly with explicit times, because the
 * service's own calls take none.
 */
#include "platform/games/GamesService.h"

#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Services.h"
#include "support/PlatformTestSupport.h"

namespace platform {
namespace {

using engine::LogLevel;
namespace fs = std::filesystem;

constexpr const char* kEasy = "lb_easy";
constexpr const char* kHard = "lb_hard";
constexpr const char* kSnail = "ach_snail";
constexpr const char* kWohooo = "ach_wohooo";

class GamesServiceTest : public ::testing::Test {
 protected:
  // Registers the boards and achievements but leaves out Initialize and sign-in, so a test can
  // check the service in that state. The order of registration matters: the screens and
  // LoadAchievements list in it, which is why kWohooo is states[1] further down.
  std::unique_ptr<GamesService> Make(GamesServiceMode mode = GamesServiceMode::Local) {
    auto service = std::make_unique<GamesService>(dir_.Path(), loop_, mode);
    service->RegisterLeaderboard(kEasy, "Easy");
    service->RegisterLeaderboard(kHard, "Hard");
    service->RegisterAchievement(kSnail, "Snailed it");
    service->RegisterAchievement(kWohooo, "Wohooo");
    return service;
  }

  /// A service through the game's sign-in sequence; the sign-in answer is in signedIn.
  std::unique_ptr<GamesService> SignedIn(GamesServiceMode mode = GamesServiceMode::Local) {
    auto service = Make(mode);
    service->Initialize();
    service->SetDebugLogging(true);
    service->Activate();
    // Left empty until the callback runs, so that no answer and a refusal stay two different
    // results.
    std::optional<bool> answer;
    service->Authenticate([&](bool ok) { answer = ok; });
    Pump();
    EXPECT_TRUE(answer.has_value());
    // The result is kept in the fixture because the return value is the service. It is overwritten
    // by the next SignedIn in the same test.
    signedIn = answer.value_or(false);
    return service;
  }

  // Advances the clock by one frame of 1/60 s and runs what is queued. One call is enough for the
  // local service, even for several requests made in a row.
  void Pump() { loop_.Pump(time_ += 1.0 / 60); }

  // Returns nullopt when no answer came within one pump. Comparing the result with true or false
  // therefore also proves that the callback ran.
  std::optional<bool> Score(GamesService& s, std::int64_t value, const std::string& board) {
    std::optional<bool> answer;
    s.ReportScore(value, board, [&](bool ok) { answer = ok; });
    Pump();
    return answer;
  }
  std::optional<bool> Progress(GamesService& s, const std::string& id, double percent) {
    std::optional<bool> answer;
    s.ReportProgress(id, percent, [&](bool ok) { answer = ok; });
    Pump();
    return answer;
  }
  // Asks for a single top entry, so Scores() holds at most one here. A missing answer fails the
  // test and is turned into default data, so the caller still has something to inspect.
  LeaderboardScoreData Load(GamesService& s, const std::string& board,
                            LeaderboardTimeSpan span = LeaderboardTimeSpan::AllTime) {
    std::optional<LeaderboardScoreData> answer;
    s.LoadScores(board, LeaderboardStart::TopScores, 1, LeaderboardCollection::Public, span,
                 [&](const LeaderboardScoreData& data) { answer = data; });
    Pump();
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(LeaderboardScoreData{});
  }
  // The vector is empty both for an empty answer and for none at all, so tests that look into the
  // list check its size first.
  std::vector<AchievementState> Achievements(GamesService& s) {
    std::vector<AchievementState> answer;
    s.LoadAchievements([&](const std::vector<AchievementState>& states) { answer = states; });
    Pump();
    return answer;
  }

  // One directory for the whole test. A later service opens the games.sqlite that an earlier one
  // left here.
  rgtest::TempDirectory dir_;
  MainLoop loop_;
  double time_ = 0;
  bool signedIn = false;
  // Declared before installed_, which holds its address. Members are destroyed in reverse order,
  // so the sink is uninstalled while it still exists.
  CaptureSink log_;
  ScopedServices installed_{{.log = &log_}};
};

TEST_F(GamesServiceTest, LocalSignInNamesThePlayerAndAnswersOnTheMainLoop) {
  struct Case {
    const char* user;
    std::string name;
  };
  // A null, an empty and a two-line user each fall back to "Player". The cases share one
  // directory, so the second also shows that "tester" is not carried over from the first.
  for (const Case& c :
       {Case{"tester", "tester"}, Case{nullptr, "Player"}, Case{"", "Player"}, Case{"bad\nname", "Player"}}) {
    rgtest::ScopedEnv env("USER", c.user);
    // Made after the environment is set, so the service sees this case's user whether it reads it
    // on construction or later.
    auto service = Make();
    service->Initialize();
    std::optional<bool> answer;
    service->Authenticate([&](bool ok) { answer = ok; });
    EXPECT_FALSE(answer.has_value()) << "answered inside the request";
    // Being signed in changes together with the answer: the request alone does not count as
    // success.
    EXPECT_FALSE(service->IsAuthenticated());
    Pump();
    EXPECT_EQ(answer, true);
    EXPECT_TRUE(service->IsAuthenticated());
    EXPECT_EQ(service->UserId(), "local-player");
    EXPECT_EQ(service->UserName(), c.name);
  }
}

TEST_F(GamesServiceTest, OfflineServiceFailsSignInAndEveryRequest) {
  // Goes through the same calls as the local mode, so a game needs no separate path for it. Each
  // request is still answered with false or invalid data and is not left waiting.
  auto service = SignedIn(GamesServiceMode::Offline);
  EXPECT_FALSE(signedIn);
  EXPECT_FALSE(service->IsAuthenticated());
  EXPECT_EQ(Score(*service, 800, kEasy), false);
  EXPECT_EQ(Progress(*service, kSnail, 100), false);
  const LeaderboardScoreData data = Load(*service, kEasy);
  EXPECT_FALSE(data.Valid());
  EXPECT_FALSE(data.PlayerScore().has_value());
  EXPECT_TRUE(Achievements(*service).empty());
  service->ShowLeaderboardUI();
  service->ShowAchievementsUI();
  EXPECT_FALSE(service->Overlay().visible);
  // Even after Initialize and several requests the offline service has not created a store file.
  EXPECT_FALSE(fs::exists(dir_.Path() / "games.sqlite"));
}

TEST_F(GamesServiceTest, RequestsWithoutSignInOrInitializeFail) {
  // Calls Authenticate on a service that was registered but not initialized. It must be answered
  // with false through the loop and leave an error in the log.
  auto service = Make();
  std::optional<bool> answer;
  service->Authenticate([&](bool ok) { answer = ok; });
  Pump();
  EXPECT_EQ(answer, false);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "before Initialize"));

  // Initialize alone opens no way for requests: the earlier failed sign-in does not count and no
  // new one is made, so these are refused too.
  service->Initialize();
  EXPECT_EQ(Score(*service, 10, kEasy), false);
  EXPECT_EQ(Progress(*service, kSnail, 100), false);
  EXPECT_FALSE(Load(*service, kEasy).Valid());
}

TEST_F(GamesServiceTest, RequestsAreServedInOrderAfterSignIn) {
  // The game submits and unlocks without waiting for the sign-in answer; they queue behind it.
  auto service = Make();
  service->Initialize();
  std::vector<std::string> answers;
  service->Authenticate([&](bool ok) { answers.push_back(std::string("login ") + engine::BoolText(ok)); });
  service->ReportScore(40, kEasy,
                       [&](bool ok) { answers.push_back(std::string("score ") + engine::BoolText(ok)); });
  service->ReportProgress(kSnail, 100,
                          [&](bool ok) { answers.push_back(std::string("ach ") + engine::BoolText(ok)); });
  // Nothing may be answered yet. The single pump below then serves the three requests in the order
  // they were made, so the score and the unlock already find the player signed in.
  EXPECT_TRUE(answers.empty());
  Pump();
  EXPECT_EQ(answers, (std::vector<std::string>{"login True", "score True", "ach True"}));
}

TEST_F(GamesServiceTest, KeepsTheBestScorePerLeaderboardAcrossRuns) {
  {
    // The inner scope ends this service, and with it the first run, before the second one opens
    // the same directory.
    auto service = SignedIn();
    ASSERT_TRUE(signedIn);
    // 800 replaces 500, and 300 leaves it in place. The lower score is still answered with true:
    // the answer says that the score was taken, not that it is a new best.
    for (std::int64_t value : {500, 800, 300}) {
      EXPECT_EQ(Score(*service, value, kEasy), true) << value;
    }
    EXPECT_EQ(Score(*service, 120, kHard), true);
  }
  auto service = SignedIn();  // a new run on the same data directory
  // The three spans give the same 800 because the scores were submitted moments ago, within the
  // current day and week.
  for (LeaderboardTimeSpan span :
       {LeaderboardTimeSpan::AllTime, LeaderboardTimeSpan::Weekly, LeaderboardTimeSpan::Daily}) {
    const LeaderboardScoreData data = Load(*service, kEasy, span);
    ASSERT_TRUE(data.Valid());
    EXPECT_EQ(data.Id(), kEasy);
    ASSERT_TRUE(data.PlayerScore().has_value());
    const LeaderboardScore& mine = *data.PlayerScore();
    EXPECT_EQ(mine.value, 800);
    EXPECT_EQ(mine.formattedValue, "800");
    EXPECT_EQ(mine.userID, "local-player");
    EXPECT_EQ(mine.ToString(), "Rank: 1, Value: 800, userID: local-player");
    // Three submits by one player make one entry, not three.
    EXPECT_EQ(data.Scores().size(), 1u);
  }
  // The 120 went to the other board, so this also shows that the boards do not mix their bests.
  EXPECT_EQ(Load(*service, kHard).PlayerScore()->value, 120);
  // Whole numbers of any size and sign are formatted plainly, without grouping.
  ASSERT_EQ(Score(*service, 1234567890123, kHard), true);
  // 1234567890123 is far beyond the 2147483647 of a 32-bit integer, so a narrower type between the
  // submit, the store and the formatting would show here.
  EXPECT_EQ(Load(*service, kHard).PlayerScore()->formattedValue, "1234567890123");
}

TEST_F(GamesServiceTest, NoEntryBeforeAnySubmit) {
  auto service = SignedIn();
  const LeaderboardScoreData data = Load(*service, kEasy);
  // A known board without scores is a valid, empty answer. Invalid data is kept for requests that
  // fail, as with an unknown board.
  EXPECT_TRUE(data.Valid());
  EXPECT_EQ(data.Id(), kEasy);
  EXPECT_FALSE(data.PlayerScore().has_value());
  EXPECT_TRUE(data.Scores().empty());
  EXPECT_EQ(data.ApproximateCount(), 0);
}

TEST_F(GamesServiceTest, UnknownIdentifiersAreRejected) {
  auto service = SignedIn();
  EXPECT_EQ(Score(*service, 10, "lb_unknown"), false);
  EXPECT_EQ(Progress(*service, "ach_unknown", 100), false);
  EXPECT_FALSE(Load(*service, "lb_unknown").Valid());
  // The refusal is also logged with the identifier in quotes, so that a mistyped one can be found.
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "unknown leaderboard \"lb_unknown\""));
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "unknown achievement \"ach_unknown\""));
  // An unknown board must not open an empty screen; the overlay stays hidden.
  service->ShowLeaderboardUI("lb_unknown");
  EXPECT_FALSE(service->Overlay().visible);
}

TEST_F(GamesServiceTest, ProgressRisesAndFullProgressUnlocksForGood) {
  {
    auto service = SignedIn();
    EXPECT_EQ(Progress(*service, kWohooo, 40), true);
    // Both registered achievements are listed, in the order of registration, although only the
    // second has progress so far.
    std::vector<AchievementState> states = Achievements(*service);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[1].id, kWohooo);
    EXPECT_DOUBLE_EQ(states[1].percent, 40);
    EXPECT_FALSE(states[1].unlocked);
    EXPECT_DOUBLE_EQ(states[1].playerShare, 0);  // the one player has not unlocked it

    EXPECT_EQ(Progress(*service, kSnail, 100), true);
    // The stored percentage only rises: 30 after 100 leaves 100 and the unlock. It is answered
    // with true, so a game may report the same progress repeatedly.
    EXPECT_EQ(Progress(*service, kSnail, 30), true);    // asked again later: changes nothing
    EXPECT_EQ(Progress(*service, kWohooo, 250), true);  // beyond 100 counts as 100
    // NaN compares false with every number, so a plain range check could let it through. It must
    // be refused and leave the 100 above as it was.
    EXPECT_EQ(Progress(*service, kWohooo, std::nan("")), false);
  }
  auto service = SignedIn();
  const std::vector<AchievementState> states = Achievements(*service);
  ASSERT_EQ(states.size(), 2u);
  for (const AchievementState& s : states) {
    EXPECT_TRUE(s.unlocked) << s.id;
    EXPECT_DOUBLE_EQ(s.percent, 100) << s.id;
    EXPECT_GT(s.unlockedAt, 0) << s.id;
    // With one player in the store the share is either 0 or 100, and here that player has unlocked
    // both.
    EXPECT_DOUBLE_EQ(s.playerShare, 100) << s.id;
  }
}

TEST_F(GamesServiceTest, ScreensListTheBestScoresAndAchievements) {
  auto service = SignedIn();
  ASSERT_EQ(Score(*service, 650, kEasy), true);
  ASSERT_EQ(Progress(*service, kSnail, 100), true);
  ASSERT_EQ(Progress(*service, kWohooo, 50), true);

  // The revision tells a drawer that the overlay has changed. The test only asks that it differs
  // after showing and closing, not by how much it moves.
  const std::uint64_t before = service->OverlayRevision();
  service->ShowLeaderboardUI();
  EXPECT_TRUE(service->Overlay().visible);
  EXPECT_EQ(service->Overlay().title, "Leaderboards");
  // A board without a score keeps its line, so the list has one line for each registered board, in
  // order of registration.
  EXPECT_EQ(service->Overlay().lines, (std::vector<std::string>{"Easy: 650", "Hard: no score yet"}));
  EXPECT_NE(service->OverlayRevision(), before);

  service->ShowLeaderboardUI(kEasy);
  EXPECT_EQ(service->Overlay().title, "Easy");
  // For a single board the title is its display name and the lines are time spans; the second one
  // is the all-time best.
  EXPECT_EQ(service->Overlay().lines[1], "All time: 650");

  service->ShowAchievementsUI();
  EXPECT_EQ(service->Overlay().title, "Achievements (1/2 unlocked)");
  // Progress of 50 is shown as a whole number, and an unlocked achievement shows no percentage.
  EXPECT_EQ(service->Overlay().lines,
            (std::vector<std::string>{"Snailed it: Unlocked", "Wohooo: Locked (50%)"}));

  const std::uint64_t shown = service->OverlayRevision();
  service->CloseOverlay();
  EXPECT_FALSE(service->Overlay().visible);
  EXPECT_NE(service->OverlayRevision(), shown);
}

TEST_F(GamesServiceTest, DisplayNamesFollowTheNameRules) {
  struct Case {
    std::string name;
    bool ok;
  };
  // The longest accepted name has 24 characters; 25 are refused. Blanks are allowed inside a name
  // but not at its ends, and control characters and angle brackets are refused anywhere. In the
  // escape case the hex number ends before the bracket, which is no hex digit.
  const std::vector<Case> cases = {
      {"Ann", true},
      {"a.b_c-d 9", true},
      {std::string(24, 'x'), true},
      {"", false},
      {std::string(25, 'x'), false},
      {" Ann", false},
      {"Ann ", false},
      {"Ann\n", false},
      {"Ann\x1b[1m", false},
      {"<b>Ann</b>", false},
  };
  auto service = SignedIn();
  for (const Case& c : cases) {
    std::optional<DisplayNameResult> answer;
    service->SetDisplayName(c.name, [&](const DisplayNameResult& r) { answer = r; });
    EXPECT_FALSE(answer.has_value()) << "answered inside the request";
    Pump();
    ASSERT_TRUE(answer.has_value()) << c.name;
    EXPECT_EQ(answer->ok, c.ok) << c.name;
    // The message is empty exactly when the name was accepted, so a refusal comes with words to
    // show.
    EXPECT_EQ(answer->message.empty(), c.ok) << c.name << ": " << answer->message;
    if (c.ok) {
      EXPECT_EQ(service->UserName(), c.name);
    }
  }
  // The accepted cases come first and the 24 x are the last of them, so the seven refusals after
  // it must have left that name in place.
  EXPECT_EQ(service->UserName(), std::string(24, 'x')) << "a refused name keeps the last accepted one";

  ASSERT_EQ(Score(*service, 40, kEasy), true);
  std::optional<LeaderboardScoreData> page;
  // Asks for up to ten entries. The page still holds one player, and the entry carries the display
  // name chosen above.
  service->LoadScores(kEasy, LeaderboardStart::TopScores, 10, LeaderboardCollection::Public,
                      LeaderboardTimeSpan::AllTime, [&](const LeaderboardScoreData& d) { page = d; });
  Pump();
  ASSERT_TRUE(page && page->PlayerScore());
  EXPECT_EQ(page->PlayerScore()->displayName, std::string(24, 'x'));
  EXPECT_EQ(page->ApproximateCount(), 1);
  EXPECT_TRUE(page->Failure().empty());

  const GamesServiceStatus status = service->Status();
  // The local mode signs in but does not count as online. Nothing is pending because the pumps
  // above delivered the answers.
  EXPECT_FALSE(status.online);
  EXPECT_TRUE(status.signedIn);
  EXPECT_EQ(status.pending, 0U);
}

TEST_F(GamesServiceTest, CallbacksOfADestroyedServiceAreDropped) {
  auto service = SignedIn();
  bool called = false;
  service->ReportScore(5, kEasy, [&](bool) { called = true; });
  EXPECT_TRUE(service->IsActivated());
  // The request's answer may already be queued on the loop, and the loop outlives the service. The
  // pump that follows must not run the callback, whose target could be gone in a real game.
  service.reset();
  Pump();
  EXPECT_FALSE(called);
}

// A file that is no sound store of ours is set aside, and the service starts a fresh one.
TEST_F(GamesServiceTest, DamagedFileIsSetAsideAndAFreshOneStarts) {
  const fs::path file = dir_.Path() / "games.sqlite";
  // Makes a sound SQLite file whose tables are not the store's, so only a look at the schema can
  // tell it apart. The lambda returns nothing, which ASSERT_EQ needs for its early return.
  auto rawSql = [&](const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  };
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  // Three depths of damage: no SQLite header at all, a database with a foreign table, and a table
  // with an expected name but the wrong columns.
  const Case cases[] = {
      {"not a database", [&] { rgtest::WriteFile(file, std::string(4096, 'x')); }},
      {"foreign tables", [&] { rawSql("CREATE TABLE settings (k TEXT, v TEXT);"); }},
      {"other columns", [&] { rawSql("CREATE TABLE scores (leaderboard TEXT, best INTEGER);"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The paths are collected first and removed afterwards, since it is unspecified whether a
    // directory iterator notices changes made during the walk. The empty directory lets the count
    // below expect exactly one file set aside.
    std::vector<fs::path> leftovers;
    for (const auto& entry : fs::directory_iterator(dir_.Path())) {
      leftovers.push_back(entry.path());
    }
    for (const fs::path& p : leftovers) {
      fs::remove_all(p);
    }
    log_.Clear();
    c.damage();
    // Read before a service touches the file, to prove afterwards that it was moved aside byte for
    // byte.
    const std::string damagedBytes = rgtest::ReadFile(file);

    auto service = SignedIn();
    // Setting the file aside is no fall back to memory: the fresh store is on disk again.
    EXPECT_TRUE(service->IsStorePersistent());
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "is damaged"));
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(dir_.Path())) {
      if (entry.path().filename().string().starts_with("games.sqlite.corrupt-")) {
        aside.push_back(entry.path());
      }
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(rgtest::ReadFile(aside[0]), damagedBytes);
    EXPECT_EQ(Score(*service, 70, kEasy), true);
    EXPECT_EQ(Load(*service, kEasy).PlayerScore()->value, 70);
  }
}

TEST_F(GamesServiceTest, UnusableFileLeavesItAloneAndKeepsScoresInMemory) {
  // A plain file given as the data directory. No database can be created below it, whatever the
  // rights of the user who runs the test.
  const fs::path notADirectory = dir_.Path() / "plain-file";
  rgtest::WriteFile(notADirectory, "data");
  GamesService service(notADirectory, loop_);
  service.RegisterLeaderboard(kEasy, "Easy");
  service.Initialize();
  // A sign-in without a callback is allowed; the requests below show that it still took effect.
  service.Authenticate(nullptr);
  Pump();
  // The service goes on with a store in memory. Scores work for this run, the log says that they
  // are lost afterwards, and the file in the way stays untouched.
  EXPECT_FALSE(service.IsStorePersistent());
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "will not be kept"));
  EXPECT_EQ(rgtest::ReadFile(notADirectory), "data");
  EXPECT_EQ(Score(service, 90, kEasy), true);
  EXPECT_EQ(Load(service, kEasy).PlayerScore()->value, 90);
}

// The store's spans, with explicit times: a day or week later starts a new best for that span.
TEST(GamesStoreTest, SpansRestartWithTheirDayAndWeek) {
  rgtest::TempDirectory dir;
  GamesStore store(dir.Path() / "games.sqlite");
  constexpr std::int64_t kDay = 86400;
  // Day 0 was a Thursday, so day 4 is the Monday. 4 * 86400 + 3600 = 349200, which is 01:00 on
  // that day.
  const std::int64_t monday = 4 * kDay + 3600;  // 5 January 1970 was a Monday
  ASSERT_TRUE(store.SubmitScore("lb", "p", 900, monday));
  ASSERT_TRUE(store.SubmitScore("lb", "p", 100, monday + 2 * kDay));  // Wednesday, same week

  // Turns a missing best into -1, which no score submitted here can be, so both outcomes compare
  // as plain numbers.
  auto best = [&](LeaderboardTimeSpan span, std::int64_t now) {
    const auto score = store.BestScore("lb", "p", span, now);
    return score ? score->value : -1;
  };
  const std::int64_t wednesday = monday + 2 * kDay;
  EXPECT_EQ(best(LeaderboardTimeSpan::AllTime, wednesday), 900);
  EXPECT_EQ(best(LeaderboardTimeSpan::Weekly, wednesday), 900);
  // The lower 100 counts here because Monday's 900 belongs to another day, while it loses to 900
  // in the week and in the all-time span.
  EXPECT_EQ(best(LeaderboardTimeSpan::Daily, wednesday), 100);
  // Thursday has no submit of its own, so it has no daily best; Wednesday's is not carried over.
  EXPECT_EQ(best(LeaderboardTimeSpan::Daily, wednesday + kDay), -1);

  // 11 * 86400 = 950400 is Monday, 12 January. Second 950399 still belongs to the old week and
  // 950400 to the new one, so the week turns exactly at midnight UTC.
  const std::int64_t nextMonday = 11 * kDay;                          // midnight
  EXPECT_EQ(best(LeaderboardTimeSpan::Weekly, nextMonday - 1), 900);  // the last second of Sunday
  EXPECT_EQ(best(LeaderboardTimeSpan::Weekly, nextMonday), -1);
  ASSERT_TRUE(store.SubmitScore("lb", "p", 50, nextMonday));
  EXPECT_EQ(best(LeaderboardTimeSpan::Weekly, nextMonday), 50);
  // The new week's 50 starts a weekly best without touching the all-time 900.
  EXPECT_EQ(best(LeaderboardTimeSpan::AllTime, nextMonday), 900);
  EXPECT_EQ(store.BestScore("lb", "other", LeaderboardTimeSpan::AllTime, nextMonday), std::nullopt);
}

}  // namespace
}  // namespace platform
