/*
 * Picks the camera that draws and converts points between screen pixels, viewport fractions and
 * world space. Screen-to-world conversion and its inverse both pass through viewport space, so the
 * pixel rectangle matters in one pair of functions and the projection in another. Both projections
 * share HalfExtents, and z travels through unchanged as the distance along the camera's forward
 * axis.
 */
#include "engine/render/Camera.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"

namespace engine {

Camera* Camera::main() {
  Runtime* rt = Runtime::CurrentOrNull();
  return rt ? main(*rt) : nullptr;
}

Camera* Camera::main(const Runtime& runtime) {
  Camera* first = nullptr;
  for (const auto& go : runtime.Objects()) {
    if (go->destroyPending() || !go->activeInHierarchy()) continue;
    for (const auto& component : go->components()) {
      auto* c = dynamic_cast<Camera*>(component.get());
      if (!c || !c->enabled()) continue;
      // A tagged camera wins at once, even when an untagged one came earlier; that one is only the
      // fallback.
      if (c->CompareTag("MainCamera")) return c;
      if (!first) first = c;
    }
  }
  return first;
}

Rect Camera::pixelRect() const {
  const float w = static_cast<float>(Screen::width());
  const float h = static_cast<float>(Screen::height());
  return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

float Camera::aspect() const {
  Rect r = pixelRect();
  return r.height > 0 ? r.width / r.height : 1.0f;
}

Vector2 Camera::HalfExtents(float distance) const {
  float halfHeight =
      orthographic ? orthographicSize : distance * std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
  return {halfHeight * aspect(), halfHeight};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 p) const {
  Rect r = pixelRect();
  return {r.width != 0 ? (p.x - r.x) / r.width : 0.0f, r.height != 0 ? (p.y - r.y) / r.height : 0.0f, p.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
  Rect r = pixelRect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
  const Transform& t = transform();
  Vector2 half = HalfExtents(v.z);
  // Viewport 0..1 becomes -1..1 around the view's centre. With orthographicSize 5 and aspect 2,
  // (1, 0.5) gives local (10, 0).
  Vector3 local{(v.x * 2 - 1) * half.x, (v.y * 2 - 1) * half.y, v.z};
  return t.position() + t.rotation() * local;
}

Vector3 Camera::WorldToViewportPoint(Vector3 w) const {
  const Transform& t = transform();
  // Only position and rotation are undone, so the transform's scale does not affect the mapping.
  Vector3 local = Quaternion::Inverse(t.rotation()) * (w - t.position());
  Vector2 half = HalfExtents(local.z);
  // A point in the camera's plane has no perspective projection; it maps to the centre.
  float x = half.x != 0 ? local.x / half.x : 0.0f;
  float y = half.y != 0 ? local.y / half.y : 0.0f;
  return {(x + 1) * 0.5f, (y + 1) * 0.5f, local.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 p) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(p));
}

Vector3 Camera::WorldToScreenPoint(Vector3 w) const {
  return ViewportToScreenPoint(WorldToViewportPoint(w));
}

Ray Camera::ScreenPointToRay(Vector3 p) const {
  Vector3 nearPoint = ScreenToWorldPoint({p.x, p.y, nearClipPlane});
  // Orthographic rays all run parallel to forward; perspective rays fan out from the camera's
  // position through the near point.
  Vector3 direction =
      orthographic ? transform().forward() : (nearPoint - transform().position()).normalized();
  return {nearPoint, direction};
}

}  // namespace engine
