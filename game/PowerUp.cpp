/*
 * Runs one endless coroutine that alternates a random wait with a check of the game state and
 * score, which may place a pickup. The constructor registers the routine under the same name by
 * which OnEnable starts it, so the two strings must match. The level is read before each wait, the
 * score after it.
 */
#include "game/PowerUp.h"

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "game/GameManager.h"
#include "game/Rules.h"
#include "screens/UIManager.h"

namespace rg {

namespace {
constexpr float kDegToRad = 0.017453292f;

/// Seconds until the next check, drawn afresh by the level at that moment.
int NextWait(int levelType) {
  const rules::PickupWait wait = rules::PickupWaitOfLevel(levelType);
  // Range leaves out its upper bound, so the + 1 lets max be drawn: level 0 calls Range(7, 10) and
  // gets 7, 8 or 9.
  return engine::Random::Range(wait.min, wait.max + 1);
}
}  // namespace

PowerUp::PowerUp() {
  RegisterRoutine("StartPowerUp", &PowerUp::StartPowerUp);
}

void PowerUp::OnEnable() {
  StartCoroutine("StartPowerUp");
}

engine::Vector3 PowerUp::RandomCircle(engine::Vector3 center, float r) {
  const float a = engine::Random::value() * 360 * kDegToRad;
  return {center.x + engine::Mathf::Sin(a) * r, center.y + engine::Mathf::Cos(a) * r, center.z};
}

engine::Routine PowerUp::StartPowerUp() {
  while (true) {
    co_await engine::WaitForSeconds(static_cast<float>(NextWait(UIManager::Instance->levelType)));
    GameManager& gm = *GameManager::Instance;
    // A skipped check is not made up later; a full new wait follows.
    if (!gm.gameStart || gm.gamePause) continue;
    // More kinds come with more points: slow enemies, then extra guns, then slow bullets.
    const engine::Prefab* chosen = nullptr;
    if (gm.score <= rules::kSlowPickupScore) {
      continue;
    } else if (gm.score <= rules::kTriplePickupScore) {
      chosen = &slowPowerup;
    } else if (gm.score <= rules::kSlowBulletPickupScore) {
      chosen = engine::Random::Range(0, 100) < 50 ? &slowPowerup : &triplePowerup;
    } else {
      // Three equal shares of 50: r = 49 is still slow enemies, 50 extra guns, 100 slow bullets.
      const int r = engine::Random::Range(0, 150);
      chosen = r < 50 ? &slowPowerup : r < 100 ? &triplePowerup : &slowBulletPowerup;
    }
    engine::Instantiate(*chosen, RandomCircle(origin, radius), engine::Quaternion::identity(),
                        &gm.powerupParent->transform());
  }
}

}  // namespace rg
