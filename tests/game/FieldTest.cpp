// The moving field, watched frame by frame during real play: enemies leave the centre on the early
// headings at the level's speed and grow to half size; bullets fly inward at the bullet speed, face the
// centre and retire at the core.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "game/Rules.h"
#include "scenes/GameSceneParts.h"
#include "support/GamePlay.h"

namespace gameplay {
namespace {

TEST(Field, EnemiesAndBulletsMoveByTheRules) {
  GameHarness h(Returning({.prefs = {{"theme", 1}}}));
  h.Click("btnNext");
  h.Click("btnNext");  // hard
  StartFromMenu(h);
  rg::GameManager& gm = *rg::GameManager::Instance;
  const float dt = 1.0f / 60;
  const float enemySpeed = rg::rules::kLevelEnemySpeed[2];
  const float bulletSpeed = rg::rules::kBulletSpeed;
  const float fullScale = rg::rules::kEnemyFullScale;

  std::map<const engine::GameObject*, engine::Vector3> lastPos;
  int releases = 0, bulletSteps = 0, enemySteps = 0;
  float largestScale = 0;
  auto watch = [&] {
    for (const auto& e : gm.enemy) {
      const engine::Transform& t = e->transform();
      auto it = lastPos.find(e.Get());
      if (!e->activeInHierarchy()) {
        if (it != lastPos.end()) lastPos.erase(it);
        continue;
      }
      if (it == lastPos.end()) {
        // Just released: at the centre, no size, a whole-degree heading of the early range, the theme's
        // picture.
        ++releases;
        EXPECT_EQ(t.position(), engine::Vector3::zero());
        EXPECT_EQ(t.localScale().x, 0);
        const float heading = t.eulerAngles().z;
        EXPECT_NEAR(heading, std::round(heading), 1e-3);
        EXPECT_GE(std::round(heading), rg::rules::kEarlyHeadingMin);
        EXPECT_LE(std::round(heading), rg::rules::kEarlyHeadingMax);
        EXPECT_TRUE(t.Find("imgEnemy1")->gameObject().activeSelf());
        EXPECT_FALSE(t.Find("imgEnemy0")->gameObject().activeSelf());
      } else if (gm.gameStart && !gm.gamePause) {
        // Outward along its up direction at the level's speed (score 0 adds nothing).
        const engine::Vector3 step = t.position() - it->second;
        EXPECT_NEAR(step.magnitude(), enemySpeed * dt, 1e-5);
        EXPECT_NEAR(engine::Vector3::Dot(step.normalized(), t.up()), 1, 1e-4);
        ++enemySteps;
      }
      largestScale = std::max(largestScale, t.localScale().x);
      lastPos[e.Get()] = t.position();
    }
    for (const auto& b : gm.bullets) {
      const engine::Transform& t = b->transform();
      auto it = lastPos.find(b.Get());
      if (!b->activeInHierarchy()) {
        if (it != lastPos.end()) lastPos.erase(it);
        continue;
      }
      // Never inside the core's rim by more than one step.
      const float rim = rg::field::kCenterRadius + rg::field::kBulletRadius;
      EXPECT_GT(t.position().magnitude(), rim - bulletSpeed * dt - 1e-4f);
      // Fired in the routine phase after the movers ran, a bullet turns toward the centre from its next
      // frame.
      if (it != lastPos.end()) {
        EXPECT_NEAR(engine::Vector3::Dot(t.up(), -t.position().normalized()), 1, 1e-4);
      }
      if (it != lastPos.end() && gm.gameStart && !gm.gamePause) {
        const engine::Vector3 step = t.position() - it->second;
        EXPECT_NEAR(step.magnitude(), bulletSpeed * dt, 1e-4);
        EXPECT_NEAR(engine::Vector3::Dot(step.normalized(), -t.position().normalized()), 1, 1e-4);
        ++bulletSteps;
      }
      lastPos[b.Get()] = t.position();
    }
    return StateName(h) == "Ending";
  };
  const engine::Vector2 away = FingerAtHeading(h, 45);
  ASSERT_TRUE(HoldAndAim(
      h, [&] { return away; }, watch, 20));
  EXPECT_EQ(Score(), 0);
  EXPECT_GE(releases, 4);
  EXPECT_GT(enemySteps, 100);
  EXPECT_GT(bulletSteps, 100);
  const float growthPerFrame = enemySpeed * rg::rules::kEnemyGrowthFactor * dt;
  EXPECT_GE(largestScale, fullScale);  // grown to full size...
  EXPECT_LT(largestScale,
            fullScale + growthPerFrame + 1e-5f);  // ...overshooting by one frame's growth at most
}

// The bench's scaled field, at a field load of 4: pools four times the game's, four bullets from each gun's
// muzzle at every beat, four enemies from the centre at every release.
TEST(Field, ScaledFieldFiresAndReleasesThatManyAtEachBeat) {
  auto active = [](const std::vector<engine::Ref<engine::GameObject>>& pool) {
    std::vector<const engine::GameObject*> on;
    for (const auto& o : pool)
      if (o->activeInHierarchy()) on.push_back(o.Get());
    return on;
  };
  size_t gameBullets = 0, gameEnemies = 0;
  {
    GameHarness game(Returning());
    StartFromMenu(game);
    gameBullets = rg::GameManager::Instance->bullets.size();
    gameEnemies = rg::GameManager::Instance->enemy.size();
  }
  HarnessOptions scaled;
  scaled.fieldLoad = 4;
  GameHarness h(Returning(scaled));
  StartFromMenu(h);
  rg::GameManager& gm = *rg::GameManager::Instance;
  EXPECT_EQ(gm.bullets.size(), 4 * gameBullets);
  EXPECT_EQ(gm.enemy.size(), 4 * gameEnemies);
  const engine::Vector2 finger = FingerAtHeading(h, 45);
  h.Down(finger.x, finger.y);  // starts play; only the main gun is armed
  ASSERT_TRUE(RunUntil(
      h, [&] { return !active(gm.bullets).empty(); }, 1));
  const std::vector<const engine::GameObject*> volley = active(gm.bullets);
  ASSERT_EQ(volley.size(), 4u);
  for (const engine::GameObject* b : volley)
    EXPECT_EQ(b->transform().position(), volley[0]->transform().position());
  ASSERT_TRUE(RunUntil(
      h, [&] { return !active(gm.enemy).empty(); }, 2));
  const std::vector<const engine::GameObject*> released = active(gm.enemy);
  ASSERT_EQ(released.size(), 4u);
  for (const engine::GameObject* e : released) EXPECT_EQ(e->transform().position(), engine::Vector3::zero());
}

}  // namespace
}  // namespace gameplay
