#pragma once
/// The pickup spawner. From its activation on it waits a whole number of seconds drawn by level (7-9,
/// 9-11 or 10-13), and after each wait, if a game is running, copies one pickup template chosen by score
/// onto a random point of the circle (`origin`, `radius`) under the controller's `powerupParent`.
/// The waits are game time and run on through pauses; a check that falls in a pause only skips its pickup.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/Runtime.h"

namespace rg {

class PowerUp : public engine::Component {
 public:
  engine::Prefab slowPowerup;        ///< carries SlowPowerUp
  engine::Prefab triplePowerup;      ///< carries TriplePowerUp
  engine::Prefab slowBulletPowerup;  ///< carries SlowBulletPowerUp
  engine::Vector3 origin;            ///< world coordinates
  float radius = 0;                  ///< world units

  PowerUp();
  void OnEnable() override;
  /// A random point on the circle of `radius` around `center`, in its z plane: angle 0 is straight up,
  /// growing clockwise.
  engine::Vector3 RandomCircle(engine::Vector3 center, float radius);
  engine::Routine StartPowerUp();
};

}  // namespace rg
