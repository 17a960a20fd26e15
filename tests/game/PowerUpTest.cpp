// Pickups in play: they come only above 30 points, a bullet collects them, and their effects last a
// fixed time of running play, held by pauses.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/Rules.h"
#include "support/GamePlay.h"

namespace gameplay {
namespace {

/// Every pickup that appears on the field, with the score at its appearance.
class PickupWatch {
 public:
  struct Seen {
    std::string kind;
    int score;
  };
  void Look() {
    rg::GameManager* gm = rg::GameManager::Instance.Get();
    if (!gm || !gm->powerupParent) return;
    for (engine::Transform* c : gm->powerupParent->transform().children())
      if (ids_.insert(c->gameObject().InstanceId()).second)
        seen.push_back({c->gameObject().name(), gm->score});
  }
  std::vector<Seen> seen;

 private:
  std::set<std::uint64_t> ids_;
};

bool Active(GameHarness& h, const char* name) {
  return h.State()["active"][name].get<bool>();
}

TEST(PowerUps, SlowEnemiesComeAboveThirtyAndLastTwoAndAHalfSecondsOfRunningPlay) {
  GameHarness h(Returning());
  StartFromMenu(h);
  PickupWatch watch;
  ASSERT_TRUE(Hunt(
      h,
      [&] {
        watch.Look();
        return Score() >= 35;
      },
      60));
  ASSERT_TRUE(Hunt(
      h,
      [&] {
        watch.Look();
        return rg::GameManager::Instance->slowEffect->activeSelf();
      },
      30, true));
  ASSERT_FALSE(watch.seen.empty());
  for (const auto& p : watch.seen) {
    EXPECT_GT(p.score, rg::rules::kSlowPickupScore) << p.kind;
    EXPECT_EQ(p.kind, "slowPowerup(Clone)") << "at score " << p.score;  // the only kind up to 100
  }
  ASSERT_LE(Score(), rg::rules::kTriplePickupScore);

  // Collected this frame: message, slower enemies, the overlay, the achievement, and the pickup is gone.
  auto s = h.State();
  EXPECT_EQ(s["texts"]["txtInfo"], "Snailed It!");
  EXPECT_FLOAT_EQ(s["moveForwardSpeed"].get<float>(), rg::rules::kSlowEnemySpeed);
  EXPECT_EQ(s["pickups"], 0);
  const auto sounds = h.SoundsPlayed();
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "slow"), 1);
  h.RunFrames(2);
  EXPECT_TRUE(h.LogContains("rg.achievement.snailed_it"));

  // A pause right away holds the effect through the pause and the countdown.
  h.Click("btnPause");
  h.RunSeconds(1);
  const engine::Vector2 p = FingerAtHeading(h, 45);
  h.Tap(p.x, p.y);
  ASSERT_TRUE(RunUntilState(h, "Running", 3.5));
  EXPECT_FLOAT_EQ(h.State()["moveForwardSpeed"].get<float>(), rg::rules::kSlowEnemySpeed);
  Hunt(
      h, [] { return false; }, 1.9);  // play on for 1.9 s
  EXPECT_FLOAT_EQ(h.State()["moveForwardSpeed"].get<float>(), rg::rules::kSlowEnemySpeed);
  EXPECT_TRUE(Active(h, "slowEffect"));
  ASSERT_TRUE(Hunt(
      h, [] { return rg::GameManager::Instance->moveForwardSpeed == rg::rules::kLevelEnemySpeed[0]; }, 1.2));
  EXPECT_FALSE(Active(h, "slowEffect"));
}

TEST(PowerUps, ExtraGunsMatchTheScoreBandAndLeaveAfterFourSeconds) {
  GameHarness h(Returning({.seed = 7}));
  StartFromMenu(h);
  PickupWatch watch;
  ASSERT_TRUE(Hunt(
      h,
      [&] {
        watch.Look();
        return Score() > 100;
      },
      120));
  ASSERT_TRUE(Hunt(
      h,
      [&] {
        watch.Look();
        return rg::GameManager::Instance->tripleEffect->activeSelf();
      },
      120, true));
  const int score = Score();
  auto s = h.State();
  const auto played = h.SoundsPlayed();
  EXPECT_NE(std::find(played.begin(), played.end(), "triple"), played.end());

  struct Band {
    int upTo;
    int guns;
    const char* message;
  };
  const Band bands[] = {{rg::rules::kFourExtraGunsUpTo, 4, "Fight with Five!"},
                        {rg::rules::kThreeExtraGunsUpTo, 3, "All Side!"},
                        {rg::rules::kTwoExtraGunsUpTo, 2, "Three Ways!"},
                        {1 << 30, 1, "Double Trouble!"}};
  const Band* band = bands;
  while (score > band->upTo) ++band;
  EXPECT_EQ(s["activeExtraGuns"], band->guns) << "score " << score;
  EXPECT_EQ(s["texts"]["txtInfo"], band->message);
  for (const auto& p : watch.seen) {
    if (p.score <= rg::rules::kSlowBulletPickupScore) {
      EXPECT_NE(p.kind, "slowBulletPowerup(Clone)") << "at score " << p.score;
    }
  }

  // Every armed gun fires with the main gun.
  int fired = 0;
  std::vector<bool> was;
  auto countShots = [&] {
    const auto& pool = rg::GameManager::Instance->bullets;
    was.resize(pool.size(), false);
    for (std::size_t i = 0; i < pool.size(); ++i) {
      const bool now = pool[i]->activeInHierarchy();
      fired += now && !was[i] ? 1 : 0;
      was[i] = now;
    }
    return false;
  };
  countShots();
  fired = 0;
  const auto sounds = [&] {
    const auto v = h.SoundsPlayed();
    return static_cast<int>(std::count(v.begin(), v.end(), "shot"));
  };
  const int shotSounds = sounds();
  const int volleys = 5;
  Hunt(h, countShots, volleys * rg::rules::kFiringBeat);
  EXPECT_EQ(fired, volleys * (1 + band->guns));
  EXPECT_EQ(sounds() - shotSounds, volleys);  // one shot sound a volley, however many guns fire

  ASSERT_TRUE(Hunt(
      h, [] { return !rg::GameManager::Instance->tripleEffect->activeSelf(); }, 3.5));
  EXPECT_EQ(h.State()["activeExtraGuns"], 0);
}

}  // namespace
}  // namespace gameplay
