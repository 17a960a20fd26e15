#pragma once
/// A rising balloon or a drifting cloud, moved every physics step in its parent's coordinates.
/// A balloon rises at `speed` with a jitter of up to half a unit sideways per step, and goes back to
/// y -1000 once it is above 1000. A cloud drifts right at `speed` and goes back to x -750 once it is
/// right of 750. The bounds suit a child of a full-screen UI panel (1080x1920 reference units), where
/// they lie just off the screen's edges.
#include "engine/Component.h"

namespace rg {

class BalloonUp : public engine::Component {
 public:
  static constexpr int kMinSpeed = 20;  ///< units per second, both ends drawn
  static constexpr int kMaxSpeed = 49;
  static constexpr float kBalloonTop = 1000;  ///< a balloon above this goes back to -kBalloonTop
  static constexpr float kCloudRight = 750;   ///< a cloud right of this goes back to -kCloudRight
  static constexpr float kJitter = 0.5f;      ///< a balloon's sideways wobble per step, either way

  bool isCloud = false;  ///< false: a rising balloon; true: a drifting cloud

  void Start() override;
  void FixedUpdate() override;

 private:
  float speed = 0;  ///< units per second, a whole number from kMinSpeed to kMaxSpeed drawn on the first frame
};

}  // namespace rg
