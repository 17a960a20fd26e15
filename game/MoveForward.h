#pragma once
/// Enemy motion: flies along its up direction, a little faster as the score rises, and grows to half size.
#include "engine/Component.h"

namespace rg {

class MoveForward : public engine::Component {
 public:
  float speed = 0;  ///< current speed, units per second; recomputed every running frame

  void Update() override;
};

}  // namespace rg
