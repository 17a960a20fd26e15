#pragma once
/// A bullet's contacts: it retires at the centre, and a bullet that meets an enemy removes both and
/// scores 5.
#include "engine/Component.h"

namespace rg {

class Bullets : public engine::Component {
 public:
  void OnTriggerEnter2D(engine::Collider2D& other) override;
  /// Restarts the one shared impact effect at this bullet.
  void HitEffect();
};

}  // namespace rg
