/*
 * A trigger contact with the right tag runs the message, sounds, overlay and bullet slowdown in
 * one pass, then removes the pickup.
 */
#include "game/SlowBulletPowerUp.h"

#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/physics/Collider2D.h"
#include "game/GameManager.h"
#include "game/Rules.h"
#include "screens/UIManager.h"
#include "services/GPGSIds.h"
#include "services/GPGSManager.h"
#include "services/SoundManager.h"

namespace rg {

void SlowBulletPowerUp::OnTriggerEnter2D(engine::Collider2D& other) {
  // Contacts with other tags return before the game state is touched, so the pickup stays
  // available for a later hit.
  if (!other.CompareTag("Player")) return;
  GameManager& gm = *GameManager::Instance;
  gm.InfoTxtUpdate(UIManager::Instance->slowBullet);
  SoundManager::Instance->PlayPowerUpSound();
  SoundManager::Instance->PlaySlowBulletSound();
  gm.slowEffect->SetActive(true);
  gm.bulletSpeed = rules::kSlowBulletSpeed;
  gm.BulletSpeedNormal();
  GPGSManager::Instance->UnlockAchievement(GPGSIds::achievement_snailed_it);
  engine::Destroy(gameObject());
}

}  // namespace rg
