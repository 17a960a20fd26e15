#include "game/SelfDestroy.h"

#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "game/GameManager.h"

namespace rg {

namespace {
constexpr float kLifeSeconds = 5.0f;
constexpr float kCheck = 0.5f;
}  // namespace

void SelfDestroy::Start() {
  StartCoroutine("DisableTriple", DisableTriple(kLifeSeconds));
}

engine::Routine SelfDestroy::DisableTriple(float time) {
  float temp = time;
  while (temp > 0) {
    GameManager& gm = *GameManager::Instance;
    if (gm.gameStart && !gm.gamePause) temp -= kCheck;
    co_await engine::WaitForSeconds(kCheck);
  }
  engine::Destroy(gameObject());
}

}  // namespace rg
