#include "game/ControlTwo.h"

#include "engine/Input.h"
#include "game/GameManager.h"

namespace rg {

void ControlTwo::OnEnable() {
  originalRotation = transform().rotation();
  startAngle = -90;
}

void ControlTwo::Update() {
  GameManager& gm = *GameManager::Instance;
  if (!gm.gameStart || gm.gamePause || !gm.drag) return;
  if (engine::Input::touchCount() == 0) return;  // no finger this frame: keep the rotation
  const engine::Vector3 centre = objectNew->position();
  const engine::Vector2 p = engine::Input::GetTouch(0).position - engine::Vector2{centre.x, centre.y};
  const float theta = engine::Mathf::Atan2(p.y, p.x) * engine::Mathf::Rad2Deg - startAngle;
  // Only the turn about the screen's axis counts: flatten the rotation to its z angle.
  engine::Quaternion q = engine::Quaternion::AngleAxis(theta, transform().forward());
  q.y = 0;
  q = engine::Quaternion::Euler(0, 0, q.eulerAngles().z);
  transform().rotation(originalRotation * q);
}

}  // namespace rg
