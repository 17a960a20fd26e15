#include "game/MoveToward.h"

#include "engine/Runtime.h"
#include "game/GameManager.h"

namespace rg {

void MoveToward::Update() {
  GameManager& gm = *GameManager::Instance;
  engine::Transform& t = transform();
  const engine::Vector3 goal = target->position();
  if (gm.gameStart && !gm.gamePause)
    t.position(engine::Vector3::MoveTowards(t.position(), goal, gm.bulletSpeed * engine::Time::deltaTime()));
  t.up(goal - t.position());  // at the target itself there is no direction; the bullet keeps its facing
}

}  // namespace rg
