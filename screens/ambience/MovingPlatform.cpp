/*
 * Start fixes the centre and the first direction; Update then flips the sign of the speed at the
 * bounds and moves the object.
 */
#include "screens/ambience/MovingPlatform.h"

#include "engine/Runtime.h"
#include "engine/Transform.h"

namespace rg {

float MovingPlatform::Coordinate() const {
  const engine::Vector3 p = transform().position();
  return isHorizontal ? p.x : p.y;
}

void MovingPlatform::Start() {
  orig = Coordinate();
  useSpeed = -directionSpeed;
}

void MovingPlatform::Update() {
  // Positive below the start: from 5 with distance 10, reaching -5.1 gives 10.1 and turns the
  // motion positive.
  const float offset = orig - Coordinate();
  if (offset > distance) {
    useSpeed = directionSpeed;
  } else if (offset < -distance) {
    useSpeed = -directionSpeed;
  }
  engine::Transform& t = transform();
  const engine::Vector3 axis = isHorizontal ? t.right() : t.up();
  t.Translate(axis * (useSpeed * engine::Time::deltaTime()));
}

}  // namespace rg
