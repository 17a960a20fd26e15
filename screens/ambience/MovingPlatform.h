#pragma once
/// Moves its object back and forth along its own x axis (isHorizontal) or its own y axis, at
/// directionSpeed units per second, between distance either side of where it was on the first frame.
/// The bounds are read on the world x (or y) coordinate; it first heads for the negative end, turns in
/// the first frame after it has passed a bound, and so overshoots by at most one frame's step.
#include "engine/Component.h"

namespace rg {

class MovingPlatform : public engine::Component {
 public:
  float directionSpeed = 9;  ///< units per second
  float distance = 10;       ///< units either side of the start
  bool isHorizontal = false;

  void Start() override;
  void Update() override;

 private:
  float Coordinate() const;

  float orig = 0;      ///< the starting coordinate
  float useSpeed = 0;  ///< the signed current speed
};

}  // namespace rg
