#pragma once
/// Zooms the perspective camera on its own object by changing its field of view: a two-finger pinch
/// where the device has touch, the "Mouse ScrollWheel" axis where it has none. Fingers moving apart
/// narrow the view; a positive wheel value widens it. Every zoom step clamps the field of view, so on
/// a device without touch it is kept in 0.1..179.9 every frame, even while the wheel rests.
#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Camera;
}

namespace rg {

class ZoomBehaviour : public engine::Component {
 public:
  void Start() override;
  void Update() override;

 private:
  /// Adds deltaMagnitudeDiff × speed to the field of view, then clamps it.
  void Zoom(float deltaMagnitudeDiff, float speed);

  float MouseZoomSpeed = 15;    ///< degrees per unit of wheel movement
  float TouchZoomSpeed = 0.1f;  ///< degrees per pixel of pinch
  float ZoomMinBound = 0.1f;    ///< smallest field of view, degrees
  float ZoomMaxBound = 179.9f;  ///< largest field of view, degrees
  engine::Ref<engine::Camera> cam;
};

}  // namespace rg
