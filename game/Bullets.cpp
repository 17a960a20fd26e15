/*
 * Sorts a bullet's trigger contacts by tag. Bullets and enemies are deactivated, not destroyed,
 * because the controller's queues hand the same objects out again.
 */
#include "game/Bullets.h"

#include "engine/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "game/CameraShake.h"
#include "game/GameManager.h"
#include "game/Rules.h"

namespace rg {

namespace {
constexpr float kHitShakeSeconds = 0.1f;
}  // namespace

void Bullets::OnTriggerEnter2D(engine::Collider2D& other) {
  GameManager& gm = *GameManager::Instance;
  if (other.CompareTag("Center")) {
    HitEffect();
    gameObject().SetActive(false);
  } else if (other.CompareTag("Enemy")) {
    HitEffect();
    gm.cameraShake->shakeDuration = kHitShakeSeconds;
    gameObject().SetActive(false);
    other.gameObject().SetActive(false);
    gm.Score(gm.Score() + rules::kPointsPerKill);
  }
}

void Bullets::HitEffect() {
  engine::GameObject& effect = *GameManager::Instance->bulletHitEffect;
  effect.transform().position(transform().position());
  // Switching off first makes the next line a real activation, even when the effect is still
  // active from the last hit.
  effect.SetActive(false);
  effect.SetActive(true);
}

}  // namespace rg
