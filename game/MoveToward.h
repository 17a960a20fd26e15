#pragma once
/// Bullet motion: straight toward `target` at the controller's bullet speed while the game runs, never
/// past it, and always facing it. The heading is computed when the bullet is placed (fired from a muzzle)
/// or its target moves; flying straight at a still target, it does not change.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace rg {

class MoveToward : public engine::Component {
 public:
  engine::Ref<engine::Transform> target;

  void OnEnable() override { aimed_ = false; }
  void Update() override;

 private:
  bool aimed_ = false;  // the facing is set for aimedGoal_ from where the bullet was left
  engine::Vector3 aimedGoal_{};
  engine::Vector3 leftAt_{};  // where the last Update left the bullet
};

}  // namespace rg
