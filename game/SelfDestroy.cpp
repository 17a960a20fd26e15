/*
 * Start launches a coroutine that counts a lifetime down in fixed steps and destroys the owning
 * object when nothing is left.
 */
#include "game/SelfDestroy.h"

#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "game/GameManager.h"
#include "game/Rules.h"

namespace rg {

namespace {
using rules::kEffectCheckSeconds;
}  // namespace

void SelfDestroy::Start() {
  StartCoroutine("DisableTriple", DisableTriple(rules::kPickupLifeSeconds));
}

engine::Routine SelfDestroy::DisableTriple(float time) {
  float temp = time;
  while (temp > 0) {
    GameManager& gm = *GameManager::Instance;
    // A held step still waits below, so a pause lengthens the lifetime without spinning.
    if (gm.gameStart && !gm.gamePause) temp -= kEffectCheckSeconds;
    co_await engine::WaitForSeconds(kEffectCheckSeconds);
  }
  engine::Destroy(gameObject());
}

}  // namespace rg
