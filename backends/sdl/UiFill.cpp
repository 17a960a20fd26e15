// A radial fill is a fan around its pivot. Between two neighbouring rays that hit the same edge of
// the square the covered part is exactly one triangle, so the fan needs as vertices only the two
// ends of the sweep and the square's corners that lie inside it.
#include "backends/sdl/UiFill.h"

#include <algorithm>
#include <cmath>

namespace backends::sdl {

using engine::Vector2;
using FillMethod = engine::ui::Image::FillMethod;

namespace {

constexpr float kTwoPi = 6.28318530718f;

/// Where the ray from `p` (inside or on the square) toward angle `a` leaves the unit square.
Vector2 RayExit(Vector2 p, float a) {
  const float dx = std::cos(a), dy = std::sin(a);
  float t = 1e9f;
  if (dx > 1e-5f) t = std::min(t, (1 - p.x) / dx);
  if (dx < -1e-5f) t = std::min(t, -p.x / dx);
  if (dy > 1e-5f) t = std::min(t, (1 - p.y) / dy);
  if (dy < -1e-5f) t = std::min(t, -p.y / dy);
  t = std::max(t, 0.0f);
  return {std::clamp(p.x + dx * t, 0.0f, 1.0f), std::clamp(p.y + dy * t, 0.0f, 1.0f)};
}

void Quad(std::vector<Vector2>& out, float u0, float v0, float u1, float v1) {
  out.insert(out.end(), {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v0}, {u1, v1}, {u0, v1}});
}

struct Sweep {
  Vector2 pivot;
  float start;  // radians, counter-clockwise from +u
  float total;  // the full angle of the method
};

/// The clockwise configuration of each radial method; counter-clockwise starts where it ends.
Sweep RadialSweep(FillMethod method, int origin) {
  const float quarter = kTwoPi / 4;
  origin = ((origin % 4) + 4) % 4;
  switch (method) {
    case FillMethod::Radial90: {
      constexpr Vector2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
      // Lower-left starts straight up; each next corner is the previous turned a quarter clockwise.
      return {corners[origin], quarter - quarter * static_cast<float>(origin), quarter};
    }
    case FillMethod::Radial180: {
      constexpr Vector2 edges[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
      return {edges[origin], 2 * quarter - quarter * static_cast<float>(origin), 2 * quarter};
    }
    default: {
      // Toward the bottom, right, top or left edge.
      constexpr float starts[4] = {-kTwoPi / 4, 0, kTwoPi / 4, kTwoPi / 2};
      return {{0.5f, 0.5f}, starts[origin], kTwoPi};
    }
  }
}

}  // namespace

std::vector<Vector2> FullSquare() {
  std::vector<Vector2> out;
  Quad(out, 0, 0, 1, 1);
  return out;
}

std::optional<engine::Rect> FillRectangle(FillMethod method, int origin, float amount) {
  if (method != FillMethod::Horizontal && method != FillMethod::Vertical) return std::nullopt;
  if (!(amount > 0)) return engine::Rect{};
  amount = std::min(amount, 1.0f);
  if (method == FillMethod::Horizontal)
    return origin == 1 ? engine::Rect{1 - amount, 0, amount, 1} : engine::Rect{0, 0, amount, 1};
  return origin == 1 ? engine::Rect{0, 1 - amount, 1, amount} : engine::Rect{0, 0, 1, amount};
}

std::vector<Vector2> FillTriangles(FillMethod method, int origin, bool clockwise, float amount) {
  std::vector<Vector2> out;
  FillTriangles(method, origin, clockwise, amount, out);
  return out;
}

void FillTriangles(FillMethod method, int origin, bool clockwise, float amount, std::vector<Vector2>& out) {
  out.clear();
  if (!(amount > 0)) return;
  amount = std::min(amount, 1.0f);
  if (const std::optional<engine::Rect> r = FillRectangle(method, origin, amount)) {
    Quad(out, r->xMin(), r->yMin(), r->xMax(), r->yMax());
    return;
  }
  const Sweep sweep = RadialSweep(method, origin);
  // Angles advance in the sweep's direction: clockwise is the negative sense.
  const float sense = clockwise ? -1.0f : 1.0f;
  const float start = clockwise ? sweep.start : sweep.start - sweep.total;
  const float extent = sweep.total * amount;

  float offsets[6] = {0, extent};  // the sweep's ends and the square's corners inside it
  std::size_t count = 2;
  constexpr Vector2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (Vector2 c : corners) {
    const float dx = c.x - sweep.pivot.x, dy = c.y - sweep.pivot.y;
    if (dx * dx + dy * dy < 1e-12f) continue;  // the pivot itself
    float off = std::fmod((std::atan2(dy, dx) - start) * sense, kTwoPi);
    if (off < 0) off += kTwoPi;
    if (off > 1e-6f && off < extent - 1e-6f) offsets[count++] = off;
  }
  for (std::size_t i = 1; i < count; ++i)  // a handful: insertion sort
    for (std::size_t j = i; j > 0 && offsets[j] < offsets[j - 1]; --j) std::swap(offsets[j], offsets[j - 1]);

  for (std::size_t i = 0; i + 1 < count; ++i) {
    const Vector2 a = RayExit(sweep.pivot, start + sense * offsets[i]);
    const Vector2 b = RayExit(sweep.pivot, start + sense * offsets[i + 1]);
    out.push_back(sweep.pivot);
    out.push_back(a);
    out.push_back(b);
  }
}

float TriangleArea(const std::vector<Vector2>& t) {
  float area = 0;
  for (std::size_t i = 0; i + 2 < t.size(); i += 3)
    area += 0.5f * std::fabs((t[i + 1].x - t[i].x) * (t[i + 2].y - t[i].y) -
                             (t[i + 2].x - t[i].x) * (t[i + 1].y - t[i].y));
  return area;
}

}  // namespace backends::sdl
