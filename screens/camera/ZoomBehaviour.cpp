/*
 * Changes the camera's field of view from a pinch or the wheel, keeping no finger positions of its
 * own: each touch's delta yields where it was before.
 */
#include "screens/camera/ZoomBehaviour.h"

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/render/Camera.h"

namespace rg {

void ZoomBehaviour::Start() {
  cam = GetComponent<engine::Camera>();
}

void ZoomBehaviour::Update() {
  if (engine::Input::touchSupported()) {
    if (engine::Input::touchCount() != 2) return;
    const engine::Touch touchZero = engine::Input::GetTouch(0);
    const engine::Touch touchOne = engine::Input::GetTouch(1);
    const engine::Vector2 touchZeroPrevPos = touchZero.position - touchZero.deltaPosition;
    const engine::Vector2 touchOnePrevPos = touchOne.position - touchOne.deltaPosition;
    // Previous minus current distance is positive when the fingers close: 300 to 250 pixels gives
    // 50, which Zoom adds after scaling by the speed.
    const float prevTouchDeltaMag = (touchZeroPrevPos - touchOnePrevPos).magnitude();
    const float touchDeltaMag = (touchZero.position - touchOne.position).magnitude();
    Zoom(prevTouchDeltaMag - touchDeltaMag, TouchZoomSpeed);
  } else {
    Zoom(engine::Input::GetAxis("Mouse ScrollWheel"), MouseZoomSpeed);
  }
}

void ZoomBehaviour::Zoom(float deltaMagnitudeDiff, float speed) {
  // The clamp runs even for a zero change, so a field of view outside the bounds is pulled back
  // in.
  cam->fieldOfView =
      engine::Mathf::Clamp(cam->fieldOfView + deltaMagnitudeDiff * speed, ZoomMinBound, ZoomMaxBound);
}

}  // namespace rg
