/*
 * A tagged contact plays the sounds and shows the overlay, then hands the effect itself to
 * GameManager and destroys the pickup.
 */
#include "game/TriplePowerUp.h"

#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/physics/Collider2D.h"
#include "game/GameManager.h"
#include "services/GPGSIds.h"
#include "services/GPGSManager.h"
#include "services/SoundManager.h"

namespace rg {

void TriplePowerUp::OnTriggerEnter2D(engine::Collider2D& other) {
  // Other contacts start nothing and leave the pickup in place.
  if (!other.CompareTag("Player")) return;
  GameManager& gm = *GameManager::Instance;
  SoundManager::Instance->PlayPowerUpSound();
  SoundManager::Instance->PlayTripleSound();
  gm.tripleEffect->SetActive(true);
  gm.EnableTriple();  // shows its own message
  GPGSManager::Instance->UnlockAchievement(GPGSIds::achievement_snailed_it);
  engine::Destroy(gameObject());
}

}  // namespace rg
