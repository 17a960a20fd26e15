/*
 * Ends the game in two steps when an enemy touches the end zone: the state flags stop play at
 * once, then a delayed call made by name runs the controller's game-over sequence.
 */
#include "game/Enemy.h"

#include "engine/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "game/CameraShake.h"
#include "game/GameManager.h"
#include "game/Rules.h"

namespace rg {

namespace {
constexpr float kEndShakeSeconds = 0.5f;
}  // namespace

Enemy::Enemy() {
  // Invoke asks for the method by this string, so the two must match.
  RegisterCall("GameOverPanel", &Enemy::GameOverPanel);
}

void Enemy::OnTriggerEnter2D(engine::Collider2D& other) {
  if (!other.CompareTag("End")) return;  // meetings with bullets are the bullet's business
  HitEffect();
  GameManager::Instance->cameraShake->shakeDuration = kEndShakeSeconds;
  gameObject().SetActive(false);
}

void Enemy::HitEffect() {
  GameManager& gm = *GameManager::Instance;
  engine::GameObject& effect = *gm.gameEndEffect;
  effect.transform().position(transform().position());
  effect.SetActive(false);
  effect.SetActive(true);
  // The firing and release beats skip their turn while these flags stand.
  gm.gameStart = false;
  gm.gamePause = true;
  Invoke("GameOverPanel", rules::kGameOverDelay);
}

void Enemy::GameOverPanel() {
  GameManager::Instance->GameOver();
}

}  // namespace rg
