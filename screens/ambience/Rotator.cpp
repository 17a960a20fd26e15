/*
 * Applies the same turn each frame, in the space chosen once in Start; changing worldPivote later
 * has no effect.
 */
#include "screens/ambience/Rotator.h"

#include "engine/Math.h"
#include "engine/Transform.h"

namespace rg {

void Rotator::Start() {
  if (worldPivote) spacePivot = Space::World;
}

void Rotator::Update() {
  const engine::Vector3 angles{xForceDirection * speedMultiplier, yForceDirection * speedMultiplier,
                               zForceDirection * speedMultiplier};
  engine::Transform& t = transform();
  if (spacePivot == Space::World) {
    // Multiplying on the left turns about the world's axes; normalizing stops rounding errors from
    // building up.
    t.rotation((engine::Quaternion::Euler(angles) * t.rotation()).normalized());
  } else {
    t.Rotate(angles);
  }
}

}  // namespace rg
