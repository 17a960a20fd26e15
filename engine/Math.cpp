// Euler extraction for the z-x-y order used by Quaternion::Euler (q = Ry * Rx * Rz).
#include "engine/Math.h"

namespace engine {

namespace {
float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f - 1e-4f) r = 0.0f;  // keep 359.99998 from rounding noise out of the readings
  return r;
}
}  // namespace

Vector3 Quaternion::eulerAngles() const {
  Quaternion q = normalized();
  // For R = Ry Rx Rz: m12 = -sin(x), m10 = cos(x) sin(z), m11 = cos(x) cos(z), m02 = sin(y) cos(x),
  // m22 = cos(y) cos(x).
  float m12 = 2 * (q.y * q.z - q.w * q.x);
  float m10 = 2 * (q.x * q.y + q.w * q.z);
  float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
  float m02 = 2 * (q.x * q.z + q.w * q.y);
  float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
  float m01 = 2 * (q.x * q.y - q.w * q.z);
  float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
  float sx = std::clamp(-m12, -1.0f, 1.0f);
  // A turn about z alone (x and y zero, the 2D case) has sx = ±0 and m22 = 1, where asin and atan2 return
  // their first argument exactly: the same readings without the two calls.
  const bool zOnly = q.x == 0 && q.y == 0;
  float ex = zOnly ? sx : rulemath::Asin(sx);
  float ey, ez;
  if (std::fabs(sx) < 0.99999f) {
    ey = zOnly ? m02 : rulemath::Atan2(m02, m22);
    ez = rulemath::Atan2(m10, m11);
  } else {  // gimbal lock: fold y into z
    ey = 0.0f;
    ez = rulemath::Atan2(-m01, m00);
  }
  return {Wrap360(ex * Mathf::Rad2Deg), Wrap360(ey * Mathf::Rad2Deg), Wrap360(ez * Mathf::Rad2Deg)};
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 a = from.normalized(), b = to.normalized();
  float d = Vector3::Dot(a, b);
  if (d > 1.0f - 1e-6f) return identity();
  if (d < -1.0f + 1e-6f) {
    Vector3 axis = Vector3::Cross(Vector3::right(), a);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
    return AngleAxis(180.0f, axis);
  }
  Vector3 c = Vector3::Cross(a, b);
  return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

}  // namespace engine
