// Each paint call walks the pixels inside its bounds, maps every pixel centre through the current frame
// into the shape's local units, and turns the field's distance (scaled back to pixels) into a weight:
// coverage for fills and strokes, an exponential falloff for glows. Colours are kept premultiplied so
// "over" and "add" composite without fringes; the distance formulas are the usual exact 2D ones.
#include "scenes/art/Raster.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace rg::art {
namespace {

constexpr float kDegToRad = 0.017453292f;

// Positive angles turn counter-clockwise because y points up: (1, 0) turned by 90 degrees becomes
// (0, 1).
Vector2 Rotate(Vector2 p, float degrees) {
  const float c = std::cos(degrees * kDegToRad);
  const float s = std::sin(degrees * kDegToRad);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

float Length(Vector2 p) {
  return std::sqrt(p.x * p.x + p.y * p.y);
}
float Dot(Vector2 a, Vector2 b) {
  return a.x * b.x + a.y * b.y;
}
float Clamp(float x, float lo, float hi) {
  return std::min(std::max(x, lo), hi);
}

}  // namespace

Brush Solid(Color c) {
  return [c](Vector2) { return c; };
}

Brush Linear(Vector2 from, Color a, Vector2 to, Color b) {
  const Vector2 axis = to - from;
  // The floor covers from == to: the dot product below is then 0, so the brush gives colour a
  // everywhere instead of dividing by zero.
  const float lengthSq = std::max(Dot(axis, axis), 1e-12f);
  return [=](Vector2 p) { return Mix(a, b, Clamp(Dot(p - from, axis) / lengthSq, 0, 1)); };
}

// The radius divides unguarded and has to be above zero.
Brush Radial(Vector2 centre, float radius, Color inner, Color outer) {
  return [=](Vector2 p) { return Mix(inner, outer, Clamp(Length(p - centre) / radius, 0, 1)); };
}

// Pixels start as transparent black. The identity frame at the bottom of the stack is what lets
// every frames_.back() work before the first Push().
Raster::Raster(int width, int height)
    : width_(width),
      height_(height),
      unit_(static_cast<float>(std::min(width, height)) / 2),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)),
      frames_{Frame{}} {
  assert(width > 0 && height > 0);
}

// A 96x144 picture has a unit of 48 pixels, so this gives (1, 1.5).
Vector2 Raster::halfExtent() const {
  return {static_cast<float>(width_) / 2 / unit_, static_cast<float>(height_) / 2 / unit_};
}

void Raster::Push(const Frame& frame) {
  const Frame& c = frames_.back();
  // The new offset is given in the current frame's units, so it is turned and scaled before being
  // added: inside offset (1, 0), scale 0.5, angle 90, pushing (1, 0) lands at (1, 0.5). The
  // temporary is complete before push_back can reallocate; c may dangle afterwards.
  frames_.push_back(Frame{.offset = c.offset + Rotate(frame.offset, c.angleDegrees) * c.scale,
                          .scale = c.scale * frame.scale,
                          .angleDegrees = c.angleDegrees + frame.angleDegrees});
  UpdateRotation();
}

void Raster::Pop() {
  assert(frames_.size() > 1);
  // The bottom frame stays even where asserts are compiled out, since painting reads
  // frames_.back().
  if (frames_.size() > 1) frames_.pop_back();
  UpdateRotation();
}

// Inverts the frame in reverse order: remove the offset, turn back by the angle, then divide by
// the scale, which must not be zero.
Vector2 Raster::ToLocal(Vector2 units) const {
  const Frame& f = frames_.back();
  const Vector2 q = units - f.offset;
  return Vector2{cos_ * q.x + sin_ * q.y, -sin_ * q.x + cos_ * q.y} / f.scale;
}

// ToLocal() runs for each painted pixel, so the sine and cosine are cached. Any change to frames_
// has to be followed by this call, or shapes are painted with the old angle.
void Raster::UpdateRotation() {
  cos_ = std::cos(frames_.back().angleDegrees * kDegToRad);
  sin_ = std::sin(frames_.back().angleDegrees * kDegToRad);
}

template <typename Weight>
void Raster::Paint(const Bounds& bounds, const Brush& brush, Blend blend, Weight weight, const Field* cull,
                   float reach) {
  constexpr int kBlock = 8;
  const Frame& f = frames_.back();
  const float localToPixels = f.scale * unit_;
  // The bounding circle in pixels, clipped to the picture.
  const Vector2 c = f.offset + Rotate(bounds.centre, f.angleDegrees) * f.scale;
  const float cx = c.x * unit_ + static_cast<float>(width_) / 2;
  // Rows count downward while units count upward, hence the flipped sign.
  const float cy = static_cast<float>(height_) / 2 - c.y * unit_;
  // The cap tames the default radius of 1e9. The 2 extra pixels leave room for a normal soft edge
  // only; bounds passed with a wide feather or a glow must already include that spread.
  const float r = std::min(bounds.radius * localToPixels, 1e7f) + 2;
  // Limits are applied while still in float, before the cast to int. A circle wholly beside the
  // picture gives an empty range and the loops do nothing.
  const int x0 = static_cast<int>(std::max(0.0f, std::floor(cx - r)));
  const int x1 = static_cast<int>(std::min(static_cast<float>(width_), std::ceil(cx + r)));
  const int y0 = static_cast<int>(std::max(0.0f, std::floor(cy - r)));
  const int y1 = static_cast<int>(std::min(static_cast<float>(height_), std::ceil(cy + r)));
  auto local = [&](float px, float py) {
    return ToLocal(
        {(px - static_cast<float>(width_) / 2) / unit_, (static_cast<float>(height_) / 2 - py) / unit_});
  };
  for (int by = y0; by < y1; by += kBlock) {
    for (int bx = x0; bx < x1; bx += kBlock) {
      const int ex = std::min(bx + kBlock, x1), ey = std::min(by + kBlock, y1);
      if (cull != nullptr) {
        const float hx = static_cast<float>(ex - bx) / 2, hy = static_cast<float>(ey - by) / 2;
        const float d =
            (*cull)(local(static_cast<float>(bx) + hx, static_cast<float>(by) + hy)) * localToPixels;
        // A distance changes by at most one pixel per pixel moved, so the centre's distance minus
        // the half diagonal is the least the block can hold. A full 8x8 block has a half diagonal
        // of about 5.66, so with a reach of 0.5 it is skipped once d exceeds about 6.16.
        if (d - std::sqrt(hx * hx + hy * hy) > reach) continue;
      }
      for (int y = by; y < ey; ++y) {
        for (int x = bx; x < ex; ++x) {
          const Vector2 p = local(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
          const float w = weight(p, localToPixels);
          if (w <= 0) continue;
          const Color col = brush(p);
          // Weights may exceed 1, as in a glow with intensity 2; the clamp keeps 1 - a from going
          // negative.
          const float a = Clamp(col.a * w, 0, 1);
          Pixel& dst = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                               static_cast<std::size_t>(x)];
          if (blend == Blend::Over) {
            dst.r = col.r * a + dst.r * (1 - a);
            dst.g = col.g * a + dst.g * (1 - a);
            dst.b = col.b * a + dst.b * (1 - a);
          } else {
            // Light adds without dimming what lies below, so sums can pass 1 until ToImage()
            // clamps them.
            dst.r += col.r * a;
            dst.g += col.g * a;
            dst.b += col.b * a;
          }
          // Both modes build up alpha the same way, so a glow also shows on a transparent
          // background: 0.5 over 0.5 gives 0.75.
          dst.a = a + dst.a * (1 - a);
        }
      }
    }
  }
}

// Coverage is 0.5 on the edge and reaches 1 and 0 half a feather to either side: with feather 4, a
// pixel 1 pixel outside gets 0.25. The cull reach of feather / 2 is exactly where the weight
// becomes 0.
void Raster::Fill(const Field& shape, const Brush& brush, const Bounds& bounds, float feather) {
  feather = std::max(feather, 1.0f);
  Paint(
      bounds, brush, Blend::Over,
      [&](Vector2 p, float toPixels) { return Clamp(0.5f - shape(p) * toPixels / feather, 0, 1); }, &shape,
      feather / 2);
}

void Raster::Stroke(const Field& shape, float width, const Brush& brush, const Bounds& bounds) {
  // The absolute value folds inside onto outside, making a band centred on the edge. Culling by
  // this field rather than by shape also skips the untouched interior.
  const Field edge = [&](Vector2 p) { return std::fabs(shape(p)) - width / 2; };
  Paint(
      bounds, brush, Blend::Over,
      [&](Vector2 p, float toPixels) { return Clamp(0.5f - edge(p) * toPixels, 0, 1); }, &edge, 0.5f);
}

void Raster::Glow(const Field& shape, float radius, Color color, float intensity, const Bounds& bounds) {
  // Light below 1/1024 is invisible in 8 bits: that distance bounds the glow.
  const float reachUnits = radius * std::log(std::max(intensity * color.a * 1024, 1.0f));
  const float reachPixels = reachUnits * frames_.back().scale * unit_;
  Paint(
      bounds, Solid(color), Blend::Add,
      [&](Vector2 p, float) {
        const float d = shape(p);
        if (d > reachUnits) return 0.0f;
        return intensity * (d <= 0 ? 1.0f : std::exp(-d / radius));
      },
      &shape, reachPixels);
}

// There is no culling here because alpha is a weight, not a distance.
void Raster::Shade(const std::function<float(Vector2)>& alpha, Color color) {
  Paint(Bounds{}, Solid(color), Blend::Over, [&](Vector2 p, float) { return alpha(p); });
}

// This blends over what is there, so a translucent brush lets earlier paint show through; only an
// opaque one replaces it.
void Raster::Clear(const Brush& brush) {
  Paint(Bounds{}, brush, Blend::Over, [](Vector2, float) { return 1.0f; });
}

engine::Image Raster::ToImage() const {
  engine::Image image;
  image.width = width_;
  image.height = height_;
  image.rgba.resize(pixels_.size() * 4);
  auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(Clamp(v, 0, 1) * 255)); };
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    const Pixel& p = pixels_[i];
    const float a = Clamp(p.a, 0, 1);
    // Dividing by alpha undoes the premultiplication; nearly transparent pixels become black
    // rather than dividing by almost zero.
    const float inv = a > 1e-6f ? 1 / a : 0;
    image.rgba[i * 4 + 0] = byte(p.r * inv);
    image.rgba[i * 4 + 1] = byte(p.g * inv);
    image.rgba[i * 4 + 2] = byte(p.b * inv);
    image.rgba[i * 4 + 3] = byte(a);
  }
  return image;
}

// --- fields ---

Field Circle(Vector2 centre, float radius) {
  return [=](Vector2 p) { return Length(p - centre) - radius; };
}

Field Box(Vector2 centre, Vector2 half, float cornerRadius) {
  // The box is shrunk by the corner radius and the distance to that core is reduced by the same
  // amount. With half (1, 0.5) and corner 0.2, point (1.3, 0) gives q = (0.5, -0.3) and distance
  // 0.3.
  return [=](Vector2 p) {
    const Vector2 q{std::fabs(p.x - centre.x) - half.x + cornerRadius,
                    std::fabs(p.y - centre.y) - half.y + cornerRadius};
    const Vector2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return Length(outside) + std::min(std::max(q.x, q.y), 0.0f) - cornerRadius;
  };
}

Field Segment(Vector2 a, Vector2 b, float radius) {
  return [=](Vector2 p) {
    const Vector2 pa = p - a, ba = b - a;
    // h is the nearest point's position along a-b; clamping it forms the round ends. If a equals
    // b, the shape is a circle.
    const float h = Clamp(Dot(pa, ba) / std::max(Dot(ba, ba), 1e-12f), 0, 1);
    return Length(pa - ba * h) - radius;
  };
}

Field Ring(Vector2 centre, float radius, float width) {
  return [=](Vector2 p) { return std::fabs(Length(p - centre) - radius) - width / 2; };
}

Field Triangle(Vector2 a, Vector2 b, Vector2 c) {
  return Polygon({a, b, c});
}

Field Polygon(std::vector<Vector2> points) {
  assert(points.size() >= 3);
  return [pts = std::move(points)](Vector2 p) {
    float d = Dot(p - pts[0], p - pts[0]);
    float s = 1;
    // j trails i and starts at the last point, which closes the outline. Squared distances are
    // compared so that one square root at the end is enough.
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i, ++i) {
      const Vector2 e = pts[j] - pts[i];
      const Vector2 w = p - pts[i];
      const Vector2 b = w - e * Clamp(Dot(w, e) / std::max(Dot(e, e), 1e-12f), 0, 1);
      d = std::min(d, Dot(b, b));
      // The sign flips for each edge crossed by a horizontal ray from p. Including one end's
      // height and excluding the other counts a shared vertex once, and the two mirrored
      // conditions make winding irrelevant.
      const bool c1 = p.y >= pts[i].y, c2 = p.y<pts[j].y, c3 = e.x * w.y> e.y * w.x;
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
  };
}

Field RegularPolygon(Vector2 centre, float radius, int sides, float angleDegrees) {
  std::vector<Vector2> pts;
  for (int i = 0; i < sides; ++i) {
    const float a = angleDegrees + 360.0f * static_cast<float>(i) / static_cast<float>(sides);
    pts.push_back(centre + Rotate({radius, 0}, a));
  }
  return Polygon(std::move(pts));
}

Field Star(Vector2 centre, float outer, float inner, int points, float angleDegrees) {
  std::vector<Vector2> pts;
  // Even corners are tips and odd ones notches: 5 points give 10 corners, 36 degrees apart.
  for (int i = 0; i < points * 2; ++i) {
    const float a = angleDegrees + 180.0f * static_cast<float>(i) / static_cast<float>(points);
    pts.push_back(centre + Rotate({i % 2 == 0 ? outer : inner, 0}, a));
  }
  return Polygon(std::move(pts));
}

Field Arc(Vector2 centre, float radius, float fromDegrees, float toDegrees, float thickness) {
  // Wraps into 0 to below 360, so 350 to 10 spans 20. From 0 to 360 the span is 0 and only a dot
  // remains; Ring() draws a full circle.
  const float span = std::fmod(std::fmod(toDegrees - fromDegrees, 360.0f) + 360.0f, 360.0f);
  const Vector2 endA = centre + Rotate({radius, 0}, fromDegrees);
  const Vector2 endB = centre + Rotate({radius, 0}, fromDegrees + span);
  return [=](Vector2 p) {
    const Vector2 q = p - centre;
    float a = std::atan2(q.y, q.x) / kDegToRad - fromDegrees;
    a = std::fmod(std::fmod(a, 360.0f) + 360.0f, 360.0f);
    if (a <= span) return std::fabs(Length(q) - radius) - thickness / 2;
    // Beyond the span the nearer end point decides, which makes the round caps.
    return std::min(Length(p - endA), Length(p - endB)) - thickness / 2;
  };
}

Field Ellipse(Vector2 centre, Vector2 radii) {
  return [=](Vector2 p) {
    const Vector2 q = p - centre;
    const float k0 = Length({q.x / radii.x, q.y / radii.y});
    const float k1 = Length({q.x / (radii.x * radii.x), q.y / (radii.y * radii.y)});
    // At the centre the formula would be 0 / 0; the depth there is the smaller radius.
    if (k1 < 1e-9f) return -std::min(radii.x, radii.y);
    return k0 * (k0 - 1) / k1;
  };
}

Field Union(Field a, Field b) {
  return [a = std::move(a), b = std::move(b)](Vector2 p) { return std::min(a(p), b(p)); };
}

Field Union(std::vector<Field> parts) {
  assert(!parts.empty());
  return [parts = std::move(parts)](Vector2 p) {
    float d = 1e9f;
    for (const Field& f : parts) d = std::min(d, f(p));
    return d;
  };
}

Field Intersect(Field a, Field b) {
  return [a = std::move(a), b = std::move(b)](Vector2 p) { return std::max(a(p), b(p)); };
}

Field Subtract(Field from, Field cut) {
  // Negating cut swaps its inside and outside, so max keeps what lies in from but not in cut.
  return [from = std::move(from), cut = std::move(cut)](Vector2 p) { return std::max(from(p), -cut(p)); };
}

Field Grow(Field f, float amount) {
  return [f = std::move(f), amount](Vector2 p) { return f(p) - amount; };
}

Field Place(Field f, Frame frame) {
  const float c = std::cos(frame.angleDegrees * kDegToRad), s = std::sin(frame.angleDegrees * kDegToRad);
  return [f = std::move(f), frame, c, s](Vector2 p) {
    const Vector2 q = p - frame.offset;
    // The result is multiplied by the scale to turn it back into outer units; otherwise edge
    // softness, glow and culling would be off by that factor.
    return f(Vector2{c * q.x + s * q.y, -s * q.x + c * q.y} / frame.scale) * frame.scale;
  };
}

Field MirrorX(Field f) {
  return [f = std::move(f)](Vector2 p) { return f({-p.x, p.y}); };
}

// --- helpers ---

float Smoothstep(float edge0, float edge1, float x) {
  // The edges must differ. Passing edge0 above edge1 gives a falling ramp.
  const float t = Clamp((x - edge0) / (edge1 - edge0), 0, 1);
  return t * t * (3 - 2 * t);
}

float Hash01(std::uint32_t i, std::uint32_t seed) {
  std::uint32_t h = i * 0x9E3779B1u ^ (seed + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  // The top 24 bits fit a float exactly, so the result stays below 1.
  return static_cast<float>(h >> 8) / static_cast<float>(1u << 24);
}

float Noise(Vector2 p, std::uint32_t seed) {
  // Floor, unlike truncation, keeps cells even across zero: -0.3 lies in cell -1 at fraction 0.7.
  const float fx = std::floor(p.x), fy = std::floor(p.y);
  const auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
  auto corner = [&](std::int32_t dx, std::int32_t dy) {
    // Neighbouring cells compute the same key for a shared corner, so the noise joins without
    // seams. Unsigned arithmetic lets the products wrap safely.
    const auto key =
        static_cast<std::uint32_t>(ix + dx) * 73856093u ^ static_cast<std::uint32_t>(iy + dy) * 19349663u;
    return Hash01(key, seed);
  };
  const float tx = Smoothstep(0, 1, p.x - fx), ty = Smoothstep(0, 1, p.y - fy);
  const float top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * tx;
  const float bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * tx;
  return top + (bottom - top) * ty;
}

Color WithAlpha(Color c, float a) {
  return {c.r, c.g, c.b, a};
}

// t is not clamped here; the gradient brushes clamp it first.
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace rg::art
