#pragma once
/// Moves its object (screen pixels) by the joystick's deflection every frame, per frame rather than per
/// second, kept 50 pixels inside the screen's edges with z 0.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace rg {

class VJHandler;

class MovePlayers : public engine::Component {
 public:
  float moveSpeed = 5;  ///< pixels per frame at full deflection
  engine::Ref<VJHandler> jsMovement;

  void Start() override;
  void Update() override;

 private:
  engine::Vector3 direction;
  float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};

}  // namespace rg
