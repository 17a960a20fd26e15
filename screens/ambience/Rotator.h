#pragma once
/// Turns its object every frame by fixed angles (degrees per frame, times speedMultiplier) about the
/// object's own axes, or about the world's axes when worldPivote is set. Per frame, not per second: the
/// object turns faster at higher frame rates.
#include "engine/Component.h"

namespace rg {

class Rotator : public engine::Component {
 public:
  /// The axes a rotation is taken about.
  enum class Space { Self, World };

  float xForceDirection = 0;  ///< degrees per frame about x
  float yForceDirection = 0;  ///< degrees per frame about y
  float zForceDirection = 0;  ///< degrees per frame about z
  float speedMultiplier = 1;
  bool worldPivote = false;  ///< turn about the world's axes instead of the object's own

  void Start() override;
  void Update() override;

 private:
  Space spacePivot = Space::Self;
};

}  // namespace rg
