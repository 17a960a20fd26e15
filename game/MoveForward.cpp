#include "game/MoveForward.h"

#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "game/GameManager.h"
#include "game/Rules.h"

namespace rg {

using rules::kEnemyFullScale;
using rules::kEnemyGrowthFactor;
using rules::kScoreSpeedDivisor;

void MoveForward::Update() {
  GameManager& gm = *GameManager::Instance;
  if (!gm.gameStart || gm.gamePause) return;
  const float dt = engine::Time::deltaTime();
  engine::Transform& t = transform();
  speed = gm.moveForwardSpeed + static_cast<float>(gm.score) / kScoreSpeedDivisor;
  t.localPosition(t.localPosition() + t.up() * dt * speed);
  // Growth uses the base speed only; it may pass half size by one frame's step.
  if (t.localScale().x < kEnemyFullScale)
    t.localScale(t.localScale() + engine::Vector3::one() * dt * gm.moveForwardSpeed * kEnemyGrowthFactor);
}

}  // namespace rg
