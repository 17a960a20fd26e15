#pragma once
/// A pickup: enemy base speed 0.4 for 2.5 s of running play. It reacts only to a contact with an object
/// tagged exactly "Player" (a bullet): message, sounds, effect overlay, effect, the pickup achievement (asked
/// again at every collection), and then it destroys its own object.
#include "engine/Component.h"

namespace rg {

class SlowPowerUp : public engine::Component {
 public:
  void OnTriggerEnter2D(engine::Collider2D& other) override;
};

}  // namespace rg
