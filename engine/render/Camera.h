#pragma once
/// Camera: how the world maps onto the screen.
///
/// The camera looks along its transform's forward axis (+z), with its up axis up on the screen.
/// Screen points are pixels with the origin at the lower-left corner, y up (engine/Screen.h gives
/// the screen size); viewport points are fractions of the camera's viewport rect (0..1 both ways).
/// The z of a screen or viewport point is the distance in front of the camera, along its forward
/// axis, in world units.
///  - orthographic: orthographicSize is half the height of the view in world units, whatever the
///    distance; the width follows the viewport's aspect ratio.
///  - perspective: fieldOfView is the vertical opening angle in degrees; at distance d the view is
///    2·d·tan(fov/2) units high.
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Runtime;

/// A half-line in world space: origin and unit direction.
struct Ray {
  Vector3 origin;
  Vector3 direction;
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  bool orthographic = true;
  float orthographicSize = 5;  ///< half the view height, world units
  float fieldOfView = 60;      ///< vertical, degrees (perspective)
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  /// Cameras draw in order of depth, the lowest first.
  float depth = 0;
  /// The viewport as fractions of the screen (0, 0, 1, 1 = full screen).
  Rect rect{0, 0, 1, 1};

  /// The first active, enabled camera tagged "MainCamera"; else the first active, enabled camera;
  /// nullptr when there is none.
  static Camera* main();
  /// The same, among the objects of `runtime`.
  static Camera* main(const Runtime& runtime);

  /// The viewport in screen pixels.
  Rect pixelRect() const;
  float pixelWidth() const { return pixelRect().width; }
  float pixelHeight() const { return pixelRect().height; }
  /// Width over height of the viewport.
  float aspect() const;

  Vector3 ScreenToWorldPoint(Vector3 screenPoint) const;
  /// z of the result: the distance of the point in front of the camera (negative behind it).
  Vector3 WorldToScreenPoint(Vector3 worldPoint) const;
  Vector3 ScreenToViewportPoint(Vector3 screenPoint) const;
  Vector3 ViewportToScreenPoint(Vector3 viewportPoint) const;
  Vector3 ViewportToWorldPoint(Vector3 viewportPoint) const;
  Vector3 WorldToViewportPoint(Vector3 worldPoint) const;
  /// The ray from the near plane through that screen point.
  Ray ScreenPointToRay(Vector3 screenPoint) const;

 private:
  /// Half the view's height and width at `distance` in front of the camera.
  Vector2 HalfExtents(float distance) const;
};

}  // namespace engine
