/*
 * Clamps x and y separately after each joystick step, so the object slides along an edge; Start
 * measures the bounds once.
 */
#include "game/MovePlayers.h"

#include "engine/Screen.h"
#include "engine/Transform.h"
#include "game/VJHandler.h"

namespace rg {

namespace {
constexpr int kEdgeMargin = 50;  // pixels
}

void MovePlayers::Start() {
  xMin = kEdgeMargin;
  xMax = static_cast<float>(engine::Screen::width() - kEdgeMargin);
  yMin = kEdgeMargin;
  yMax = static_cast<float>(engine::Screen::height() - kEdgeMargin);
}

void MovePlayers::Update() {
  direction = jsMovement->InputDirection;
  // With no deflection the clamp is skipped too, and z keeps its value.
  if (direction.magnitude() == 0) return;
  const engine::Vector3 p = transform().position() + direction * moveSpeed;
  transform().position({engine::Mathf::Clamp(p.x, xMin, xMax), engine::Mathf::Clamp(p.y, yMin, yMax), 0});
}

}  // namespace rg
