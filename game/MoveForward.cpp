#include "game/MoveForward.h"

#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "game/GameManager.h"

namespace rg {

namespace {
constexpr float kScoreSpeedDivisor = 10000.0f;  // 0.1 units per second more per 1000 points
constexpr float kFullScale = 0.5f;
constexpr float kGrowthFactor = 1.5f;  // growth per second is 1.5 x the base speed
}  // namespace

void MoveForward::Update() {
  GameManager& gm = *GameManager::Instance;
  if (!gm.gameStart || gm.gamePause) return;
  const float dt = engine::Time::deltaTime();
  engine::Transform& t = transform();
  speed = gm.moveForwardSpeed + static_cast<float>(gm.score) / kScoreSpeedDivisor;
  t.localPosition(t.localPosition() + t.up() * dt * speed);
  // Growth uses the base speed only; it may pass half size by one frame's step.
  if (t.localScale().x < kFullScale)
    t.localScale(t.localScale() + engine::Vector3::one() * dt * gm.moveForwardSpeed * kGrowthFactor);
}

}  // namespace rg
