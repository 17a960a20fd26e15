#pragma once
/// The background colour cycle: every 10 s the background picture starts a change toward the next colour
/// of the list, in steps of 0.02 s. The cycle position is kept in UIManager::colorNo, so a scene reload
/// resumes where the cycle was.
///
/// First frame: the picture takes color[colorNo] at once, and the first change (10 s later) heads for the
/// colour two places on; every later change heads one place on, and colorNo holds the position one
/// behind the colour being approached. Each step moves the present colour a fraction p of the way to the
/// target while p rises from 0 by smoothness / duration, so the colour closes in fast (about 8 % of the
/// difference is left after 50 steps) and the routine is normally restarted by the next change before p
/// reaches 1. The list must not be empty, and every list that shares colorNo must be as long as this one.
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {
class SpriteRenderer;
}

namespace rg {

class LerpedColor : public engine::Component {
 public:
  /// The picture whose colour cycles: the background sprite behind the field (the UI draws over the
  /// world, so a backdrop is a world sprite).
  engine::Ref<engine::SpriteRenderer> bgImg;
  /// One colour change every this many game seconds.
  static constexpr float kChangeSeconds = 10;
  std::vector<engine::Color> color;  ///< the cycle
  int no = 0;                        ///< cycle position; the running change heads for the colour after it
  int no2 = 0;                       ///< index of the colour the running change heads for

  LerpedColor();

  void Start() override;
  /// One change: steps the cycle position, publishes it and restarts "LerpColor" toward the next colour.
  void ColorNo();

 private:
  engine::Routine LerpColor();

  float duration = 10;       ///< seconds over which the interpolation parameter rises from 0 to 1
  float smoothness = 0.02f;  ///< seconds between two colour steps
};

}  // namespace rg
