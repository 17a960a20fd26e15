/*
 * Sets only the position from the target; the rotation stays untouched.
 */
#include "screens/camera/CameraFollow.h"

namespace rg {

void CameraFollow::LateUpdate() {
  if (engine::Transform* target = player.Get()) transform().position(target->position() + offset);
}

}  // namespace rg
