/*
 * Each update places the transform afresh from the rest position saved in Awake, so random offsets
 * never add up.
 */
#include "game/CameraShake.h"

#include "engine/Random.h"
#include "engine/Runtime.h"

namespace rg {

void CameraShake::Awake() {
  if (!camTransform) camTransform = &transform();
  originalPos = camTransform->localPosition();
}

void CameraShake::Update() {
  if (shakeDuration > 0) {
    camTransform->localPosition(originalPos + engine::DecorativeRandom::insideUnitSphere() * shakeAmount);
    shakeDuration -= engine::Time::deltaTime() * decreaseFactor;
  } else {
    shakeDuration = 0;
    // Written on every idle frame too, so other local moves of this transform are overwritten.
    camTransform->localPosition(originalPos);
  }
}

}  // namespace rg
