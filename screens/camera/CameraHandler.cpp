/*
 * Turns touch or mouse input into two operations, PanCamera and ZoomCamera, which both input paths
 * share. The paths keep the last pointer or finger positions between frames, and each step works
 * on the difference from them. A gesture's first frame therefore only records where it starts, so
 * that the camera does not jump.
 */
#include "screens/camera/CameraHandler.h"

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/render/Camera.h"

namespace rg {

void CameraHandler::Awake() {
  cam = GetComponent<engine::Camera>();
}

void CameraHandler::Update() {
  // No build of this game runs in a web browser, so a touch screen always takes the touch path.
  if (engine::Input::touchSupported()) {
    HandleTouch();
  } else {
    HandleMouse();
  }
}

void CameraHandler::HandleTouch() {
  switch (engine::Input::touchCount()) {
    case 1: {
      wasZoomingLastFrame = false;
      const engine::Touch touch = engine::Input::GetTouch(0);
      if (touch.phase == engine::TouchPhase::Began) {
        lastPanPosition = engine::Vector3{touch.position.x, touch.position.y, 0};
        // Remembering the id keeps a different finger, such as one left over from a pinch, from
        // panning with this one's last position.
        panFingerId = touch.fingerId;
      } else if (touch.fingerId == panFingerId && touch.phase == engine::TouchPhase::Moved) {
        PanCamera({touch.position.x, touch.position.y, 0});
      }
      break;
    }
    case 2: {
      const std::array<engine::Vector2, 2> newPositions{engine::Input::GetTouch(0).position,
                                                        engine::Input::GetTouch(1).position};
      if (!wasZoomingLastFrame) {
        lastZoomPositions = newPositions;
        wasZoomingLastFrame = true;
      } else {
        const float newDistance = engine::Vector2::Distance(newPositions[0], newPositions[1]);
        const float oldDistance = engine::Vector2::Distance(lastZoomPositions[0], lastZoomPositions[1]);
        // Fingers going from 200 to 260 pixels apart give 60 × 0.1, a field of view 6 degrees
        // narrower.
        ZoomCamera(newDistance - oldDistance, ZoomSpeedTouch);
        lastZoomPositions = newPositions;
      }
      break;
    }
    default:
      wasZoomingLastFrame = false;
      break;
  }
}

void CameraHandler::HandleMouse() {
  if (engine::Input::GetMouseButtonDown(0)) {
    lastPanPosition = engine::Input::mousePosition();
  } else if (engine::Input::GetMouseButton(0)) {
    PanCamera(engine::Input::mousePosition());
  }
  ZoomCamera(engine::Input::GetAxis("Mouse ScrollWheel"), ZoomSpeedMouse);
}

void CameraHandler::PanCamera(engine::Vector3 newPanPosition) {
  // Last minus new reverses the drag: 108 pixels to the right on a 1080 pixel wide view give -0.1,
  // which moves the camera by -2 in x. The vertical part of the drag goes to world z.
  const engine::Vector3 offset = cam->ScreenToViewportPoint(lastPanPosition - newPanPosition);
  const engine::Vector3 move{offset.x * PanSpeed, 0, offset.y * PanSpeed};
  engine::Transform& t = transform();
  t.position(t.position() + move);
  engine::Vector3 pos = t.position();
  pos.x = engine::Mathf::Clamp(pos.x, BoundsX[0], BoundsX[1]);
  pos.z = engine::Mathf::Clamp(pos.z, BoundsZ[0], BoundsZ[1]);
  t.position(pos);
  // Stored even when the clamp held the camera back, so dragging beyond a bound builds up no debt
  // and reversing moves the camera at once.
  lastPanPosition = newPanPosition;
}

void CameraHandler::ZoomCamera(float offset, float speed) {
  if (offset == 0) return;
  cam->fieldOfView = engine::Mathf::Clamp(cam->fieldOfView - offset * speed, ZoomBounds[0], ZoomBounds[1]);
}

}  // namespace rg
