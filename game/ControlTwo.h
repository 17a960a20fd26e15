#pragma once
/// The rotary control: while the player drags on the play area of a running game, it turns to the
/// finger's angle around its centre `objectNew` (screen pixels), absolutely: the same finger position
/// always gives the same rotation. With no rest rotation, a finger at angle phi turns it by phi + 90
/// degrees, which puts a gun mounted below the carrier's centre on the ray toward the finger.
/// The controller copies this rotation onto the gun carrier at every physics step.
/// Starts disabled; its activation step runs when the first touch of a game enables it.
///
/// Without a drag, the keyboard and a game controller turn it in a running game: a stick pushed past
/// its dead zone aims as a finger in that direction would; Left and Right (and A and D, and the d-pad)
/// turn it at a steady rate, Right clockwise.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace rg {

class ControlTwo : public engine::Component {
 public:
  engine::Quaternion originalRotation;       ///< the rotation when the control was enabled
  float startAngle = 0;                      ///< subtracted from the finger's angle; -90 once enabled
  engine::Ref<engine::Transform> objectNew;  ///< the control's centre, a UI element

  /// Degrees per second that the turn keys turn the control.
  static constexpr float kTurnDegreesPerSecond = 200;
  /// How far a stick must be pushed before it aims (its length, 0..1).
  static constexpr float kStickDeadZone = 0.5f;

  void OnEnable() override;
  void Update() override;

 private:
  /// Turns the control so that the main gun points along `p` from the centre.
  void AimAt(engine::Vector2 p);
  void KeysAndStick();
};

}  // namespace rg
