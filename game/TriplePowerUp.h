#pragma once
/// A pickup: one to four extra guns for 4 s of running play, more with fewer points. It reacts only to a
/// contact with an object tagged exactly "Player" (a bullet): message, sounds, effect overlay, effect, the
/// pickup achievement (asked again at every collection), and then it destroys its own object.
#include "engine/Component.h"

namespace rg {

class TriplePowerUp : public engine::Component {
 public:
  void OnTriggerEnter2D(engine::Collider2D& other) override;
};

}  // namespace rg
