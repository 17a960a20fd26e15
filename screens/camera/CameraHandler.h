#pragma once
/// Pans the camera on its own object over the ground by dragging one finger (or the held left mouse
/// button), and zooms it by a two-finger pinch (or the "Mouse ScrollWheel" axis), within fixed bounds.
///
/// Panning: the drag since the last step, in viewport fractions, moves the camera in world space by
/// (fraction x × PanSpeed, 0, fraction y × PanSpeed), opposite to the finger, so the content follows
/// it; then world x is clamped to BoundsX and z to BoundsZ (y stays). Zooming: fingers moving apart
/// and a positive wheel value narrow the field of view, clamped to ZoomBounds; an offset of exactly 0
/// leaves it untouched, even outside the bounds.
///
/// Input situations: idle, dragging (the finger that began it, panFingerId, or the held mouse button)
/// and pinching (two fingers). A pinch begins with one frame that only records the finger positions;
/// any frame with another number of touches ends it. Touch devices use the touch path; the desktop
/// and headless runs (no touch screen) the mouse path, where the wheel zooms every frame.
#include <array>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {
class Camera;
}

namespace rg {

class CameraHandler : public engine::Component {
 public:
  static constexpr float PanSpeed = 20;             ///< world units per full screen width or height dragged
  static constexpr float ZoomSpeedTouch = 0.1f;     ///< degrees per pixel of change in finger distance
  static constexpr float ZoomSpeedMouse = 0.5f;     ///< degrees per unit of wheel movement
  static constexpr float BoundsX[2] = {-10, 5};     ///< lowest and highest world x of the camera
  static constexpr float BoundsZ[2] = {-18, -4};    ///< lowest and highest world z of the camera
  static constexpr float ZoomBounds[2] = {10, 85};  ///< smallest and largest field of view, degrees

  void Awake() override;
  void Update() override;

 private:
  void HandleTouch();
  void HandleMouse();
  /// Pans by the drag from lastPanPosition to newPanPosition (screen pixels), then stores it.
  void PanCamera(engine::Vector3 newPanPosition);
  /// Narrows the field of view by offset × speed; nothing for an offset of exactly 0.
  void ZoomCamera(float offset, float speed);

  engine::Ref<engine::Camera> cam;
  engine::Vector3 lastPanPosition;  ///< screen pixels of the drag at the last step, z 0
  int panFingerId = 0;              ///< the finger that started the drag
  bool wasZoomingLastFrame = false;
  /// Screen pixels of the two fingers at the last pinch step.
  std::array<engine::Vector2, 2> lastZoomPositions{};
};

}  // namespace rg
