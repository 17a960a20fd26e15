#pragma once
/// Shakes a transform (the camera) around its rest position while `shakeDuration` runs down. Writers
/// replace the time left; they do not add to it. Runs whatever the game state.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace rg {

class CameraShake : public engine::Component {
 public:
  engine::Ref<engine::Transform> camTransform;  ///< the shaken transform; this object's own if not wired
  float shakeDuration = 0;                      ///< seconds left to shake
  float shakeAmount = 0.7f;                     ///< radius of the random offset, world units
  float decreaseFactor = 1.0f;                  ///< how fast shakeDuration runs down per second
  engine::Vector3 originalPos;                  ///< rest position (local), taken at creation

  void Awake() override;
  void Update() override;
};

}  // namespace rg
