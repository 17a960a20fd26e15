#pragma once
/// An enemy's contact with the end zone ends the game: everything freezes at once, and the game-over
/// sequence follows 0.5 s later through the delayed call "GameOverPanel", which still fires although the
/// enemy is deactivated right after asking for it.
#include "engine/Component.h"

namespace rg {

class Enemy : public engine::Component {
 public:
  Enemy();
  void OnTriggerEnter2D(engine::Collider2D& other) override;
  /// Restarts the end burst here, stops the game and asks for the game-over sequence.
  void HitEffect();
  void GameOverPanel();
};

}  // namespace rg
