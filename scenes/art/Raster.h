#pragma once
/// Raster: the small painter behind the game's procedural pictures.
///
/// Shapes are signed distance fields: a function from a point to its distance from the shape's edge,
/// negative inside. The raster turns a field into anti-aliased coverage (one pixel of soft edge) or into
/// a glow that falls off with the distance outside, and composites it with a brush colour.
///
/// Coordinates: "units" with the picture's centre at (0, 0), y up, and 1 unit = half of the picture's
/// smaller side. A stack of frames (offset, scale, rotation) places reusable drawings inside a picture:
/// shapes are written in their own local units and painted through the current frame.
///
/// Pixels are kept premultiplied in floats; ToImage() converts to straight-alpha RGBA8.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Pictures.h"

namespace rg::art {

using engine::Color;
using engine::Vector2;

/// A distance field in local units: negative inside, positive outside.
using Field = std::function<float(Vector2)>;
/// A colour as a function of the local point (gradients); straight alpha.
using Brush = std::function<Color(Vector2)>;

/// A solid brush.
Brush Solid(Color c);
/// A linear gradient from `a` at point `from` to `b` at point `to`, clamped outside.
Brush Linear(Vector2 from, Color a, Vector2 to, Color b);
/// A radial gradient from `inner` at the centre to `outer` at `radius`, clamped outside.
Brush Radial(Vector2 centre, float radius, Color inner, Color outer);

/// Where a reusable drawing sits: local point p lands at offset + rotate(p, angle) * scale.
struct Frame {
  Vector2 offset{0, 0};
  float scale = 1;
  float angleDegrees = 0;  ///< counter-clockwise
};

/// Local bounds of a paint call (a circle around `centre`); pixels outside are skipped.
struct Bounds {
  Vector2 centre{0, 0};
  float radius = 1e9f;
};

class Raster {
 public:
  Raster(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  /// Half of the smaller side in pixels: the size of one unit.
  float unitPixels() const { return unit_; }
  /// The picture's half extent in units (x = half width, y = half height).
  Vector2 halfExtent() const;

  /// Pushes a frame composed with the current one; Pop() restores the previous.
  void Push(const Frame& frame);
  void Pop();

  /// Paints the inside of `shape` with `brush`, edges anti-aliased over `feather` pixels (at least 1).
  void Fill(const Field& shape, const Brush& brush, const Bounds& bounds = {}, float feather = 1);
  /// Paints a line of `width` units along the edge of `shape`.
  void Stroke(const Field& shape, float width, const Brush& brush, const Bounds& bounds = {});
  /// Adds light around `shape`: intensity × exp(-outside distance / radius), full inside. Additive.
  void Glow(const Field& shape, float radius, Color color, float intensity = 1, const Bounds& bounds = {});
  /// Blends `color` over every pixel with weight `alpha(p)` (vignettes, noise layers).
  void Shade(const std::function<float(Vector2)>& alpha, Color color);
  /// Covers the whole picture with `brush`.
  void Clear(const Brush& brush);

  /// Straight-alpha RGBA8, top row first.
  engine::Image ToImage() const;

 private:
  struct Pixel {
    float r = 0, g = 0, b = 0, a = 0;
  };
  enum class Blend { Over, Add };
  /// Paints every pixel with weight(localPoint, localToPixels) > 0. When `cull` is given, blocks of
  /// pixels whose cull distance (in pixels) is above `reach` everywhere are skipped: the field must not
  /// overestimate distances.
  template <typename Weight>
  void Paint(const Bounds& bounds, const Brush& brush, Blend blend, Weight weight,
             const Field* cull = nullptr, float reach = 0);
  Vector2 ToLocal(Vector2 units) const;
  void UpdateRotation();

  int width_, height_;
  float unit_;
  std::vector<Pixel> pixels_;
  std::vector<Frame> frames_;  // composed frames, last = current
  float cos_ = 1, sin_ = 0;    // of the current frame's angle
};

// --- distance fields (local units) ---
Field Circle(Vector2 centre, float radius);
/// An axis-aligned box with rounded corners; `half` is half its size.
Field Box(Vector2 centre, Vector2 half, float cornerRadius = 0);
/// A capsule: the segment a-b thickened by `radius`.
Field Segment(Vector2 a, Vector2 b, float radius);
/// A ring: the circle's line thickened to `width`.
Field Ring(Vector2 centre, float radius, float width);
/// A triangle (any winding).
Field Triangle(Vector2 a, Vector2 b, Vector2 c);
/// A convex or concave polygon (even-odd inside).
Field Polygon(std::vector<Vector2> points);
/// A regular polygon with `sides`, circumradius `radius`, a vertex at `angleDegrees` from +x.
Field RegularPolygon(Vector2 centre, float radius, int sides, float angleDegrees = 90);
/// A star with `points` tips between `inner` and `outer` radius, the first tip at `angleDegrees`.
Field Star(Vector2 centre, float outer, float inner, int points, float angleDegrees = 90);
/// An arc of the circle (centre, radius) from `fromDegrees` counter-clockwise to `toDegrees`,
/// as a line `thickness` wide with round caps.
Field Arc(Vector2 centre, float radius, float fromDegrees, float toDegrees, float thickness);
/// An ellipse (approximate distance; exact on the axes).
Field Ellipse(Vector2 centre, Vector2 radii);

Field Union(Field a, Field b);
Field Union(std::vector<Field> parts);
Field Intersect(Field a, Field b);
Field Subtract(Field from, Field cut);
/// Moves the edge outward by `amount` (rounds corners).
Field Grow(Field f, float amount);
/// The shape placed through a frame.
Field Place(Field f, Frame frame);
/// The shape mirrored across the y axis (x → −x).
Field MirrorX(Field f);

// --- helpers ---
float Smoothstep(float edge0, float edge1, float x);
/// Deterministic value noise in 0..1 at point p (lattice cell 1), from `seed`.
float Noise(Vector2 p, std::uint32_t seed);
/// A deterministic hash of (i, seed) into 0..1.
float Hash01(std::uint32_t i, std::uint32_t seed);
Color WithAlpha(Color c, float a);
Color Mix(Color a, Color b, float t);

}  // namespace rg::art
