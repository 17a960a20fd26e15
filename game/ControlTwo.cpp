#include "game/ControlTwo.h"

#include <utility>

#include "engine/Input.h"
#include "engine/Runtime.h"
#include "game/GameManager.h"

namespace rg {

void ControlTwo::OnEnable() {
  originalRotation = transform().rotation();
  startAngle = -90;
}

void ControlTwo::Update() {
  GameManager& gm = *GameManager::Instance;
  if (!gm.gameStart || gm.gamePause) return;
  if (!gm.drag) {
    KeysAndStick();
    return;
  }
  if (engine::Input::touchCount() == 0) return;  // no finger this frame: keep the rotation
  const engine::Vector3 centre = objectNew->position();
  AimAt(engine::Input::GetTouch(0).position - engine::Vector2{centre.x, centre.y});
}

void ControlTwo::AimAt(engine::Vector2 p) {
  const float theta = engine::Mathf::Atan2(p.y, p.x) * engine::Mathf::Rad2Deg - startAngle;
  // Only the turn about the screen's axis counts: flatten the rotation to its z angle.
  engine::Quaternion q = engine::Quaternion::AngleAxis(theta, transform().forward());
  q.y = 0;
  q = engine::Quaternion::Euler(0, 0, q.eulerAngles().z);
  transform().rotation(originalRotation * q);
}

void ControlTwo::KeysAndStick() {
  using engine::GamepadAxis;
  using engine::GamepadButton;
  using engine::KeyCode;
  namespace Input = engine::Input;
  // A stick aims like a finger: pushed past its dead zone, the main gun turns to where it points.
  for (auto [ax, ay] : {std::pair{GamepadAxis::LeftX, GamepadAxis::LeftY},
                        std::pair{GamepadAxis::RightX, GamepadAxis::RightY}}) {
    const engine::Vector2 stick{Input::GetGamepadAxis(ax), Input::GetGamepadAxis(ay)};
    if (stick.magnitude() >= kStickDeadZone) {
      AimAt(stick);
      return;
    }
  }
  // Left and right (arrows, A and D, the d-pad) turn the guns steadily; right turns them clockwise.
  float turn = 0;
  if (Input::GetKey(KeyCode::LeftArrow) || Input::GetKey(KeyCode::A) ||
      Input::GetGamepadButton(GamepadButton::DpadLeft))
    turn += 1;
  if (Input::GetKey(KeyCode::RightArrow) || Input::GetKey(KeyCode::D) ||
      Input::GetGamepadButton(GamepadButton::DpadRight))
    turn -= 1;
  if (turn == 0) return;
  const float degrees = turn * kTurnDegreesPerSecond * engine::Time::deltaTime();
  transform().rotation(transform().rotation() * engine::Quaternion::Euler(0, 0, degrees));
}

}  // namespace rg
