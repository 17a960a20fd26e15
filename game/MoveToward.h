#pragma once
/// Bullet motion: straight toward `target` at the controller's bullet speed while the game runs, never
/// past it, and always facing it.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace rg {

class MoveToward : public engine::Component {
 public:
  engine::Ref<engine::Transform> target;

  void Update() override;
};

}  // namespace rg
