#include "game/MoveToward.h"

#include "engine/Runtime.h"
#include "game/GameManager.h"

namespace rg {

void MoveToward::Update() {
  GameManager& gm = *GameManager::Instance;
  engine::Transform& t = transform();
  const engine::Vector3 goal = target->position();
  const engine::Vector3 at = t.position();
  // Nothing else placed the bullet and the goal stayed: it flies along the line it already faces.
  const bool straight = aimed_ && goal == aimedGoal_ && at == leftAt_;
  leftAt_ = at;
  if (gm.gameStart && !gm.gamePause) {
    t.position(engine::Vector3::MoveTowards(at, goal, gm.bulletSpeed * engine::Time::deltaTime()));
    leftAt_ = t.position();
  }
  if (straight) return;
  t.up(goal - leftAt_);  // at the target itself there is no direction; the bullet keeps its facing
  aimed_ = true;
  aimedGoal_ = goal;
}

}  // namespace rg
