#include "game/PowerUp.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "game/GameManager.h"
#include "screens/UIManager.h"

namespace rg {

namespace {
constexpr float kDegToRad = 0.017453292f;

/// Seconds until the next check, drawn afresh by the level at that moment.
int NextWait(int levelType) {
  switch (levelType) {
    case 0:
      return engine::Random::Range(7, 10);
    case 1:
      return engine::Random::Range(9, 12);
    default:
      return engine::Random::Range(10, 14);
  }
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
  return {center.x + std::sin(a) * r, center.y + std::cos(a) * r, center.z};
}

engine::Routine PowerUp::StartPowerUp() {
  while (true) {
    co_await engine::WaitForSeconds(static_cast<float>(NextWait(UIManager::Instance->levelType)));
    GameManager& gm = *GameManager::Instance;
    if (!gm.gameStart || gm.gamePause) continue;
    // More kinds come with more points: slow enemies above 30, extra guns above 100, slow bullets above 400.
    const engine::Prefab* chosen = nullptr;
    if (gm.score <= 30) {
      continue;
    } else if (gm.score <= 100) {
      chosen = &slowPowerup;
    } else if (gm.score <= 400) {
      chosen = engine::Random::Range(0, 100) < 50 ? &slowPowerup : &triplePowerup;
    } else {
      const int r = engine::Random::Range(0, 150);
      chosen = r < 50 ? &slowPowerup : r < 100 ? &triplePowerup : &slowBulletPowerup;
    }
    engine::Instantiate(*chosen, RandomCircle(origin, radius), engine::Quaternion::identity(),
                        &gm.powerupParent->transform());
  }
}

}  // namespace rg
