// The life of a game, played through the real scene: menu, arming, the first touch, the beats, a kill, a
// loss, restart, continue after an advert, the continue limit, pause with its countdown, and the back key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Input.h"
#include "engine/ui/Text.h"
#include "game/Rules.h"
#include "support/GamePlay.h"

namespace gameplay {
namespace {

int Count(const std::vector<std::string>& v, const std::string& what) {
  return static_cast<int>(std::count(v.begin(), v.end(), what));
}

/// Counts the objects of a pool switching from inactive to active: bullets fired, enemies released (the
/// pools are larger than what can be in flight, so every use is such a switch).
class Activations {
 public:
  explicit Activations(std::vector<engine::Ref<engine::GameObject>> rg::GameManager::*pool) : pool_(pool) {}
  int operator()() {
    const auto& objects = (*rg::GameManager::Instance).*pool_;
    was_.resize(objects.size(), false);
    for (std::size_t i = 0; i < objects.size(); ++i) {
      const bool now = objects[i]->activeInHierarchy();
      if (now && !was_[i]) ++count_;
      was_[i] = now;
    }
    return count_;
  }

 private:
  std::vector<engine::Ref<engine::GameObject>> rg::GameManager::*pool_;
  std::vector<bool> was_;
  int count_ = 0;
};

TEST(GameFlow, MenuArmsIdleThenFirstTouchRunsTheBeats) {
  GameHarness h(Returning());
  h.RunFrames(2);
  EXPECT_EQ(StateName(h), "Menu");
  EXPECT_FALSE(h.State()["active"]["panelGame"].get<bool>());

  StartFromMenu(h);
  h.RunSeconds(2.5);  // both beats run, but nothing leaves before the first touch
  auto s = h.State();
  EXPECT_EQ(s["state"], "Armed");
  EXPECT_EQ(s["activeBullets"], 0);
  EXPECT_EQ(s["activeEnemies"], 0);
  EXPECT_EQ(Count(h.SoundsPlayed(), "shot"), 0);
  EXPECT_FALSE(s["active"]["panelMenu"].get<bool>());
  EXPECT_TRUE(s["active"]["btnMenu"].get<bool>());
  EXPECT_FALSE(s["active"]["btnPause"].get<bool>());
  EXPECT_TRUE(s["active"]["txtControls"].get<bool>());
  EXPECT_EQ(s["texts"]["txtControls"], "Touch to start");
  EXPECT_TRUE(s["active"]["CanvasControl2"].get<bool>());
  EXPECT_EQ(h.Pref("control"), 2);

  const engine::Vector2 press = FingerAtHeading(h, 45, 150);
  h.Down(press.x, press.y);
  s = h.State();
  EXPECT_EQ(s["state"], "Running");
  EXPECT_EQ(s["texts"]["txtInfo"], "Let's Roll!");
  EXPECT_TRUE(s["active"]["txtInfo"].get<bool>());
  EXPECT_FALSE(s["active"]["txtScore"].get<bool>());
  EXPECT_TRUE(s["active"]["btnPause"].get<bool>());
  EXPECT_FALSE(s["active"]["txtControls"].get<bool>());
  const engine::Vector2 away = FingerAtHeading(h, 45);  // no early enemy flies there: no kill interferes
  h.Move(away.x, away.y);

  // The main gun fires at every firing beat; one enemy leaves the centre at every release beat.
  Activations fired(&rg::GameManager::bullets), released(&rg::GameManager::enemy);
  std::vector<int> shots, releases;
  for (int f = 1; f <= 200; ++f) {
    const int shotsBefore = fired(), releasesBefore = released();
    h.RunFrames(1);
    if (fired() > shotsBefore) shots.push_back(f);
    if (released() > releasesBefore) releases.push_back(f);
  }
  ASSERT_GE(shots.size(), 16u);
  const int volleyFrames = static_cast<int>(std::lround(rg::rules::kFiringBeat * 60));
  const int releaseFrames = static_cast<int>(std::lround(rg::rules::kReleaseBeat * 60));
  for (std::size_t i = 1; i < shots.size(); ++i)
    EXPECT_EQ(shots[i] - shots[i - 1], volleyFrames) << "volley " << i;
  ASSERT_GE(releases.size(), 3u);
  for (std::size_t i = 1; i < releases.size(); ++i)
    EXPECT_EQ(releases[i] - releases[i - 1], releaseFrames) << "release " << i;
  EXPECT_EQ(fired(), static_cast<int>(shots.size()));   // one bullet a volley: no extra guns yet
  EXPECT_EQ(Count(h.SoundsPlayed(), "shot"), fired());  // and one shot sound with each

  // Two seconds after it came, the message gives the score label back.
  auto later = h.State();
  EXPECT_EQ(later["score"], 0);
  EXPECT_FALSE(later["active"]["txtInfo"].get<bool>());
  EXPECT_TRUE(later["active"]["txtScore"].get<bool>());
  h.Up(away.x, away.y);
}

TEST(GameFlow, KillScoresFiveAndShowsTheFirstMilestone) {
  GameHarness h(Returning());
  StartFromMenu(h);
  ASSERT_TRUE(ScoreAtLeast(h, 5, 30));
  auto s = h.State();
  EXPECT_EQ(s["score"], 5);
  EXPECT_EQ(s["texts"]["txtScore"], "5");
  EXPECT_EQ(s["texts"]["txtScoreGameOver"], "5");
  EXPECT_EQ(s["texts"]["txtInfo"], "There you go!");
  EXPECT_TRUE(s["active"]["txtInfo"].get<bool>());
  EXPECT_FALSE(s["active"]["txtScore"].get<bool>());
  // The best rises with the kill and is stored at once.
  EXPECT_EQ(s["highScore"], 5);
  EXPECT_EQ(h.Pref("HighScore"), 5);
  EXPECT_EQ(s["texts"]["txtHighScoreGameOver"], "5");
}

TEST(GameFlow, EnemyAtTheEndFreezesTheFieldThenShowsGameOverHalfASecondLater) {
  GameHarness h(Returning());
  StartFromMenu(h);
  ASSERT_TRUE(LoseWithoutKill(h));  // returns one frame after the contact
  auto s = h.State();
  EXPECT_FALSE(s["gameStart"].get<bool>());
  EXPECT_TRUE(s["gamePause"].get<bool>());
  const int bulletsInFlight = s["activeBullets"];
  EXPECT_GT(bulletsInFlight, 0);
  std::vector<engine::Vector3> frozen;
  for (const auto& b : rg::GameManager::Instance->bullets)
    if (b->activeInHierarchy()) frozen.push_back(b->transform().position());

  // A touch in the frozen time before the game-over panel shows the start message and sets gameStart,
  // yet nothing moves.
  const int endFrames = static_cast<int>(std::lround(rg::rules::kGameOverDelay * 60));
  h.RunFrames(endFrames - 5);
  const engine::Vector2 p = FingerAtHeading(h, 45);
  h.Tap(p.x, p.y);  // two frames before the end of the delay
  EXPECT_EQ(StateName(h), "Ending");
  EXPECT_TRUE(h.State()["gameStart"].get<bool>());
  EXPECT_EQ(h.State()["texts"]["txtInfo"], "Let's Roll!");
  std::vector<engine::Vector3> still;
  for (const auto& b : rg::GameManager::Instance->bullets)
    if (b->activeInHierarchy()) still.push_back(b->transform().position());
  EXPECT_EQ(still, frozen);

  h.RunFrames(4);  // past the delay
  s = h.State();
  EXPECT_EQ(s["state"], "Over");
  EXPECT_FALSE(s["gameStart"].get<bool>());
  EXPECT_TRUE(s["active"]["panelGameOver"].get<bool>());
  EXPECT_FALSE(s["active"]["panelGamePlay"].get<bool>());
  EXPECT_FALSE(s["active"]["btnMain"].get<bool>());
  EXPECT_FALSE(s["active"]["CanvasControl2"].get<bool>());
  EXPECT_FALSE(s["active"]["powerupParent"].get<bool>());
  EXPECT_EQ(s["activeBullets"], 0);
  EXPECT_EQ(s["activeEnemies"], 0);
  EXPECT_TRUE(s["active"]["btnShowVideo"].get<bool>());
  EXPECT_EQ(Count(h.SoundsPlayed(), "gameOver"), 1);
  EXPECT_EQ(h.Pref("rateUsCount"), 2);  // the rate prompt was consulted
  EXPECT_TRUE(h.LogContains("Google PostScore => True"));
}

TEST(GameFlow, RestartArmsAFreshGameAtZeroWithoutTheMenu) {
  GameHarness h(Returning());
  StartFromMenu(h);
  ASSERT_TRUE(ScoreAtLeast(h, 5, 30));
  ASSERT_TRUE(LoseWithoutKill(h));
  ASSERT_TRUE(RunUntilState(h, "Over", 1));
  h.Click("btnRestart");
  auto s = h.State();
  EXPECT_EQ(s["state"], "Armed");
  EXPECT_EQ(s["score"], 0);
  EXPECT_EQ(s["texts"]["txtScore"], "0");
  EXPECT_FALSE(s["active"]["panelMenu"].get<bool>());
  EXPECT_TRUE(s["active"]["panelGame"].get<bool>());
  EXPECT_FALSE(s["active"]["panelGameOver"].get<bool>());
  h.RunFrames(1);  // the controller's first frame loads the stored best
  EXPECT_EQ(h.State()["highScore"], 5);
}

/// On the game-over panel: waits for the continue button, watches the advert to its reward, and closes it.
/// Returns false if any step does not come.
bool ContinueThroughAdvert(GameHarness& h, double watchSeconds) {
  auto ready = [] {
    auto* gm = rg::GameManager::Instance.Get();
    return gm && gm->btnShowVideo && gm->btnShowVideo->interactable();
  };
  if (!RunUntil(h, ready, 6)) return false;
  h.Click("btnShowVideo");
  if (!h.State()["active"]["adOverlay"].get<bool>()) return false;
  if (!RunUntilState(h, "Armed", watchSeconds + 1)) return false;
  h.Click("btnCloseAd");
  return !h.State()["active"]["adOverlay"].get<bool>();
}

TEST(GameFlow, ContinueAfterTheAdvertReloadsArmedWithTheSameScoreAndLevel) {
  GameHarness h(Returning({.prefs = {{"rateUs", 1}}}));
  h.Click("btnNext");  // medium
  StartFromMenu(h);
  ASSERT_TRUE(ScoreAtLeast(h, 10, 40));
  const int score = h.State()["score"];
  ASSERT_LT(score, 30);
  ASSERT_TRUE(LoseWithoutKill(h));
  ASSERT_TRUE(RunUntilState(h, "Over", 1));

  ASSERT_TRUE(RunUntil(
      h, [] { return rg::GameManager::Instance->btnShowVideo->interactable(); }, 6));
  const int ads = h.Pref("ads");
  h.Click("btnShowVideo");
  EXPECT_EQ(h.Pref("ads"), ads + 1);
  auto s = h.State();
  EXPECT_TRUE(s["active"]["adOverlay"].get<bool>());
  auto countdown = [&] {
    return h.rt().FindObject("txtAdCountdown")->GetComponent<engine::ui::Text>()->text();
  };
  const std::string first = countdown();
  h.RunSeconds(2);
  EXPECT_NE(countdown(), first);    // the countdown runs
  EXPECT_EQ(StateName(h), "Over");  // no reward yet

  ASSERT_TRUE(RunUntilState(h, "Armed", 4));
  s = h.State();
  EXPECT_EQ(s["score"], score);
  EXPECT_EQ(s["texts"]["txtScore"], std::to_string(score));
  EXPECT_EQ(s["continueCount"], 1);
  EXPECT_EQ(s["levelType"], 1);
  EXPECT_EQ(s["texts"]["txtLevelGamePlay"], s["texts"]["txtLevel"]);
  h.Click("btnCloseAd");

  // The continued game begins at the next touch, with its own start message.
  const engine::Vector2 p = FingerAtHeading(h, 45);
  h.Tap(p.x, p.y);
  s = h.State();
  EXPECT_EQ(s["state"], "Running");
  EXPECT_EQ(s["texts"]["txtInfo"], "Let's Roll!");
  EXPECT_EQ(s["score"], score);
}

TEST(GameFlow, SixthGameOverWithholdsTheAdvertAndClearsTheCount) {
  GameHarness h(Returning({.adLoadSeconds = 0.5, .adWatchSeconds = 1, .prefs = {{"rateUs", 1}}}));
  h.Click("btnNext");
  h.Click("btnNext");  // hard: the quickest losses
  StartFromMenu(h);
  for (int i = 1; i <= rg::rules::kContinueLimit; ++i) {
    ASSERT_TRUE(LoseWithoutKill(h)) << "game " << i;
    ASSERT_TRUE(RunUntilState(h, "Over", 1));
    EXPECT_TRUE(h.State()["active"]["btnShowVideo"].get<bool>()) << "game " << i;
    ASSERT_TRUE(ContinueThroughAdvert(h, 1)) << "continue " << i;
    EXPECT_EQ(h.State()["continueCount"], i);
  }
  ASSERT_TRUE(LoseWithoutKill(h));
  ASSERT_TRUE(RunUntilState(h, "Over", 1));
  auto s = h.State();
  EXPECT_FALSE(s["active"]["btnShowVideo"].get<bool>());
  EXPECT_EQ(s["continueCount"], 0);

  // A new run of play offers the advert again.
  h.Click("btnRestart");
  ASSERT_TRUE(LoseWithoutKill(h));
  ASSERT_TRUE(RunUntilState(h, "Over", 1));
  EXPECT_TRUE(h.State()["active"]["btnShowVideo"].get<bool>());
}

TEST(GameFlow, PauseHoldsTheFieldAndATouchResumesAfterThreeTwoOne) {
  GameHarness h(Returning());
  StartFromMenu(h);
  const engine::Vector2 away = FingerAtHeading(h, 45);
  h.Tap(away.x, away.y);
  h.RunSeconds(2.5);
  h.Click("btnPause");
  auto s = h.State();
  EXPECT_EQ(s["state"], "Paused");
  EXPECT_EQ(s["texts"]["txtControls"], "Drag to resume");
  EXPECT_TRUE(s["active"]["txtControls"].get<bool>());
  EXPECT_FALSE(s["active"]["btnPause"].get<bool>());

  auto snapshot = [] {
    std::vector<engine::Vector3> v;
    for (const auto& e : rg::GameManager::Instance->enemy)
      if (e->activeInHierarchy()) {
        v.push_back(e->transform().position());
        v.push_back(e->transform().localScale());
      }
    return v;
  };
  const auto before = snapshot();
  ASSERT_FALSE(before.empty());
  const int enemies = s["activeEnemies"];
  h.RunSeconds(2);
  EXPECT_EQ(snapshot(), before);  // nothing moves or grows, and nothing new comes
  EXPECT_EQ(h.State()["activeEnemies"], enemies);

  h.Down(away.x, away.y);  // starts the countdown in this frame
  s = h.State();
  EXPECT_EQ(s["state"], "Countdown");
  EXPECT_EQ(s["texts"]["txtTimer"], "3");
  EXPECT_FALSE(s["active"]["btnPause"].get<bool>());
  EXPECT_FALSE(s["active"]["txtControls"].get<bool>());
  h.Up(away.x, away.y);
  // Frames counted from the touch; each step is 60 frames, checked a few frames either side.
  h.RunFrames(53);  // 55
  EXPECT_EQ(h.State()["texts"]["txtTimer"], "3");
  h.RunFrames(10);  // 65
  EXPECT_EQ(h.State()["texts"]["txtTimer"], "2");
  h.Tap(away.x, away.y);  // 67: a touch during the countdown changes nothing
  EXPECT_EQ(StateName(h), "Countdown");
  EXPECT_FALSE(h.State()["startPauseGame"].get<bool>());
  h.RunFrames(58);  // 125
  EXPECT_EQ(h.State()["texts"]["txtTimer"], "1");
  EXPECT_EQ(snapshot(), before);
  h.RunFrames(50);  // 175
  EXPECT_EQ(StateName(h), "Countdown");
  h.RunFrames(10);  // 185
  s = h.State();
  EXPECT_EQ(s["state"], "Running");
  EXPECT_TRUE(s["active"]["btnPause"].get<bool>());
  EXPECT_FALSE(s["active"]["txtTimer"].get<bool>());
  h.RunFrames(3);
  EXPECT_NE(snapshot(), before);
}

TEST(GameFlow, PauseIsInertOnceTheGameIsEnding) {
  GameHarness h(Returning());
  StartFromMenu(h);
  ASSERT_TRUE(LoseWithoutKill(h));
  ASSERT_TRUE(h.State()["active"]["btnPause"].get<bool>());  // still shown in the last half second
  h.Click("btnPause");
  auto s = h.State();
  EXPECT_EQ(s["state"], "Ending");
  EXPECT_FALSE(s["startPauseGame"].get<bool>());
  EXPECT_FALSE(s["active"]["txtControls"].get<bool>());

  ASSERT_TRUE(RunUntilState(h, "Over", 1));
  s = h.State();
  EXPECT_FALSE(s["startPauseGame"].get<bool>());
  EXPECT_FALSE(s["active"]["txtControls"].get<bool>());
  // The game-over panel works as after any loss.
  h.Click("btnRestart");
  EXPECT_EQ(StateName(h), "Armed");
}

TEST(GameFlow, BackKeyLeavesForTheMenuKeepingTheBest) {
  GameHarness h(Returning());
  StartFromMenu(h);
  ASSERT_TRUE(ScoreAtLeast(h, 5, 30));
  h.Key(engine::KeyCode::Escape);
  auto s = h.State();
  EXPECT_EQ(s["state"], "Menu");
  EXPECT_TRUE(s["active"]["panelMenu"].get<bool>());
  EXPECT_TRUE(s["active"]["menuPartcleEffect"].get<bool>());
  EXPECT_EQ(s["score"], 0);
  EXPECT_EQ(h.Pref("HighScore"), 5);
  EXPECT_TRUE(h.LogContains("Google PostScore => True"));

  // From the game-over panel too.
  StartFromMenu(h);
  ASSERT_TRUE(LoseWithoutKill(h));
  ASSERT_TRUE(RunUntilState(h, "Over", 1));
  h.Key(engine::KeyCode::Escape);
  EXPECT_EQ(StateName(h), "Menu");
}

}  // namespace
}  // namespace gameplay
