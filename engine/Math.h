/*
 * Supplies the small value types that carry positions, rotations, colours and rectangles, and the
 * scalar helpers they build on. Operators return new values, and compound assignment is written
 * through the plain operators, so each formula stands once. Degrees become half-angle quaternions
 * in AngleAxis, Euler chains three of those, and the quaternion product and its product with a
 * vector then combine and apply them. Lengths too small to divide by yield a fixed fallback: the
 * zero vector or the identity rotation. Only eulerAngles and FromToRotation are defined out of
 * line.
 */
#pragma once
/// Vectors, rotations and colours of the engine. Units are world units (or screen pixels for UI);
/// angles taken by functions named ...Degrees or Euler are degrees, everything else radians.
///
/// Sin, Cos, Atan2 and the rotations are the rules' own functions (engine/RuleMath.h): the same bits on
/// every C library.
///
/// Rotations follow the engine's convention: Euler angles (x, y, z) rotate about z first, then x,
/// then y, so a pure z angle turns the up direction counter-clockwise seen from the camera.
#include <algorithm>
#include <cmath>

#include "engine/RuleMath.h"

namespace engine {

namespace Mathf {
inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 57.29578f;
// Needs lo <= hi, as std::clamp does; with the bounds swapped the behaviour is undefined.
inline float Clamp(float v, float lo, float hi) {
  return std::clamp(v, lo, hi);
}
inline float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}
inline int Clamp(int v, int lo, int hi) {
  return std::clamp(v, lo, hi);
}
// t is clamped, so the result doesn't run past either end: Lerp(2, 6, 1.5) gives 6, not 8.
inline float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}
inline float Abs(float v) {
  return std::fabs(v);
}
inline float Sqrt(float v) {
  return std::sqrt(v);
}
inline float Atan2(float y, float x) {
  return rulemath::Atan2(y, x);
}
inline float Sin(float r) {
  return rulemath::Sin(r);
}
inline float Cos(float r) {
  return rulemath::Cos(r);
}
// The tolerance is relative for magnitudes above 1 and a flat 1e-6 below: 1000 and 1000.0005 count
// as equal (tolerance 0.001), 0 and 0.00001 do not. NaN equals nothing here, because the
// comparison is then false.
inline bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}
/// Moves current toward target by at most maxDelta, never past it.
inline float MoveTowards(float current, float target, float maxDelta) {
  // Returning target itself, not a sum, makes repeated calls land exactly: from 0 to 10 by 3 gives
  // 3, 6, 9, 10. A negative maxDelta fails this test and moves away from target.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
}  // namespace Mathf

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }
  float magnitude() const { return std::sqrt(x * x + y * y); }
  float sqrMagnitude() const { return x * x + y * y; }
  // A vector no longer than 1e-5 becomes zero instead of being divided by almost nothing, so
  // callers can't count on a unit result.
  Vector2 normalized() const {
    float m = magnitude();
    return m > 1e-5f ? Vector2{x / m, y / m} : Vector2{};
  }
  friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
  friend constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
  friend constexpr Vector2 operator*(float s, Vector2 a) { return {a.x * s, a.y * s}; }
  friend constexpr Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
  friend constexpr bool operator==(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
  Vector2& operator+=(Vector2 o) { return *this = *this + o; }
  Vector2& operator-=(Vector2 o) { return *this = *this - o; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  // Conversion is implicit in both directions: a Vector2 gains z = 0, and a Vector3 silently loses
  // its z. Because both exist, an expression such as Vector3 + Vector2 is ambiguous and doesn't
  // compile; convert one operand first.
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}  // NOLINT: implicit like the engine's own vectors
  constexpr operator Vector2() const { return {x, y}; }   // NOLINT
  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  float sqrMagnitude() const { return x * x + y * y + z * z; }
  Vector3 normalized() const {
    float m = magnitude();
    return m > 1e-5f ? Vector3{x / m, y / m, z / m} : Vector3{};
  }
  friend constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
  friend constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend constexpr Vector3 operator*(float s, Vector3 a) { return {a.x * s, a.y * s, a.z * s}; }
  friend constexpr Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
  friend constexpr bool operator==(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
  Vector3& operator+=(Vector3 o) { return *this = *this + o; }
  Vector3& operator-=(Vector3 o) { return *this = *this - o; }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Order matters, as swapping the arguments flips the sign: right x up is forward, up x right is
  // -forward.
  static Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
  /// Moves current toward target by at most maxDistanceDelta, never past it.
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    Vector3 d = target - current;
    float m = d.magnitude();
    // The zero test matters when maxDistanceDelta is negative: a point already on target would
    // otherwise divide by zero below. A step of 5 from the origin toward (6, 8, 0), at distance
    // 10, gives (3, 4, 0).
    if (m <= maxDistanceDelta || m == 0.0f) return target;
    return current + d / m * maxDistanceDelta;
  }
  static Vector3 ClampMagnitude(Vector3 v, float maxLength) {
    float m = v.magnitude();
    return m > maxLength && m > 0 ? v / m * maxLength : v;
  }
};

// x, y, z are the vector part and w the scalar part; the default is no rotation. Turning vectors
// and measuring angles assume unit length, which neither the constructor nor the product enforces.
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

  /// Rotation of angleDegrees about axis (normalised here).
  static Quaternion AngleAxis(float angleDegrees, Vector3 axis) {
    // The axis must be longer than 1e-5; a shorter one becomes zero here and the result is no
    // longer a unit quaternion unless the sine is zero too.
    Vector3 n = axis.normalized();
    // Quaternions store half the angle: 90 degrees about z gives roughly (0, 0, 0.7071, 0.7071).
    float h = angleDegrees * Mathf::Deg2Rad * 0.5f;
    float s, c;
    rulemath::SinCos(h, s, c);
    return {n.x * s, n.y * s, n.z * s, c};
  }
  /// Rotation by z degrees about z, then x about x, then y about y.
  static Quaternion Euler(float xDeg, float yDeg, float zDeg) {
    // The rightmost factor acts first, so reordering these changes the convention that eulerAngles
    // inverts.
    return AngleAxis(yDeg, Vector3::up()) * AngleAxis(xDeg, Vector3::right()) *
           AngleAxis(zDeg, Vector3::forward());
  }
  static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
  /// Euler angles in degrees, each in [0, 360), for the order of Euler().
  Vector3 eulerAngles() const;
  Quaternion normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    return m > 0 ? Quaternion{x / m, y / m, z / m, w / m} : identity();
  }
  static Quaternion Inverse(Quaternion q) {
    // Dividing by the squared length keeps the inverse right for non-unit input as well; an
    // all-zero quaternion yields identity.
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    return n > 0 ? Quaternion{-q.x / n, -q.y / n, -q.z / n, q.w / n} : identity();
  }
  static float Angle(Quaternion a, Quaternion b) {
    // The absolute value treats q and -q as the same rotation, keeping the result within 0 to 180
    // degrees; min stops rounding from pushing d outside the arccosine's domain. Differences below
    // about 0.16 degrees read as 0.
    float d = std::min(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : 2.0f * rulemath::Acos(d) * Mathf::Rad2Deg;
  }
  /// Shortest rotation turning from onto to.
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
  // a * b turns by b first, then by a. Rounding builds up over long chains of products, since
  // nothing is renormalised here.
  friend Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  }
  // Rotates without building a matrix: v + 2w(u x v) + 2u x (u x v). For 90 degrees about z and v
  // = up, t is about (-1.414, 0, 0) and the result is (-1, 0, 0).
  friend Vector3 operator*(Quaternion q, Vector3 v) {
    Vector3 u{q.x, q.y, q.z};
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * q.w + Vector3::Cross(u, t);
  }
  // Compares components exactly, so q and -q differ although they rotate alike; Angle sees them as
  // equal.
  friend bool operator==(Quaternion a, Quaternion b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
  }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
  // Alpha is blended like the colour channels, without premultiplying: halfway from clear to white
  // is (0.5, 0.5, 0.5, 0.5).
  static Color Lerp(Color a, Color b, float t) {
    t = Mathf::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  }
  friend constexpr bool operator==(Color a, Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
  }
};

/// An axis-aligned rectangle: position is the lower-left corner (y up).
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  Vector2 position() const { return {x, y}; }
  Vector2 size() const { return {width, height}; }
  Vector2 center() const { return {x + width / 2, y + height / 2}; }
  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  // Lower and left edges are inside, upper and right ones outside, so a point on an edge shared by
  // two adjoining rectangles belongs to one of them. Rect(0, 0, 10, 10) holds (0, 0) but not (10,
  // 5); a zero or negative size holds nothing.
  bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  friend constexpr bool operator==(Rect a, Rect b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  }
};

}  // namespace engine
