// The three instruction slides: small diagrams of the field drawn with the field's own pictures on a
// dark card. 0: drag anywhere to turn the guns; 1: shoot the enemies before they reach the ring;
// 2: shoot the pickups for their powers.
#include <cmath>

#include "scenes/art/ArtDrawings.h"
#include "scenes/art/PictureNames.h"

namespace rg::art {
namespace {

constexpr float kDegToRad = 0.017453292f;

Vector2 OnCircle(float radius, float degrees) {
  return {radius * std::cos(degrees * kDegToRad), radius * std::sin(degrees * kDegToRad)};
}

/// The card: a dark rounded square with a faint grid.
Raster Card() {
  Raster r(512, 512);
  const Field card = Box({0, 0}, {0.98f, 0.98f}, 0.1f);
  r.Fill(card, Linear({0, 1}, Color{0.07f, 0.09f, 0.2f, 1}, {0, -1}, palette::kNight));
  r.Shade(
      [&card](Vector2 p) {
        if (card(p) > 0) return 0.0f;
        const float gx = std::fabs(std::fmod(p.x + 10.0f, 0.25f) - 0.125f),
                    gy = std::fabs(std::fmod(p.y + 10.0f, 0.25f) - 0.125f);
        return 0.06f * (1 - Smoothstep(0.0f, 0.008f, std::min(gx, gy)));
      },
      palette::kCyan);
  r.Stroke(Grow(card, -0.01f), 0.012f, Solid(WithAlpha(palette::kCyan, 0.6f)));
  return r;
}

/// Draws `draw` at `at`, scaled to `scale` (its picture's half size in slide units), turned by `angle`.
template <typename Draw>
void At(Raster& r, Vector2 at, float scale, float angle, Draw draw) {
  r.Push(Frame{.offset = at, .scale = scale, .angleDegrees = angle});
  draw(r);
  r.Pop();
}

/// A row of bullets along a line, fading toward `from`.
void BulletTrail(Raster& r, Vector2 from, Vector2 to, int count) {
  for (int i = 0; i < count; ++i) {
    const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
    At(r, from + (to - from) * t, 0.05f + 0.03f * t, 0, DrawBullet);
  }
}

/// A curved arrow along the circle (radius) from `fromDeg` to `toDeg` (counter-clockwise), heads at both
/// ends.
void TurnArrow(Raster& r, float radius, float fromDeg, float toDeg, Color color) {
  const Field arc = Arc({0, 0}, radius, fromDeg + 6, toDeg - 6, 0.035f);
  std::vector<Field> heads;
  for (int end = 0; end < 2; ++end) {
    const float deg = end == 0 ? fromDeg : toDeg;
    const float sign = end == 0 ? -1.0f : 1.0f;  // the head points away from the arc
    const Vector2 at = OnCircle(radius, deg);
    const Vector2 normal = OnCircle(1, deg);
    const Vector2 tangent = Vector2{-normal.y, normal.x} * sign;
    heads.push_back(Triangle(at + tangent * 0.1f, at - tangent * 0.06f + normal * 0.08f,
                             at - tangent * 0.06f - normal * 0.08f));
  }
  const Field arrow = Union(arc, Union(heads));
  r.Glow(arrow, 0.03f, color, 0.6f);
  r.Fill(arrow, Solid(Mix(color, palette::kWhite, 0.4f)));
}

/// A touch: a bright fingertip dot in two ripples.
void Touch(Raster& r, Vector2 at) {
  r.Stroke(Circle(at, 0.14f), 0.012f, Solid(WithAlpha(palette::kWhite, 0.35f)), {at, 0.2f});
  r.Stroke(Circle(at, 0.095f), 0.016f, Solid(WithAlpha(palette::kWhite, 0.6f)), {at, 0.2f});
  r.Glow(Circle(at, 0.05f), 0.04f, palette::kWhite, 0.8f, {at, 0.3f});
  r.Fill(Circle(at, 0.055f), Solid(palette::kWhite), {at, 0.1f});
}

}  // namespace

engine::Image MakeSlide0() {
  Raster r = Card();
  At(r, {0, 0.08f}, 0.62f, 0, [](Raster& s) { DrawEndRing(s, palette::kCyan); });
  At(r, {0, 0.08f}, 0.12f, 0, DrawCenter);
  const Vector2 gun{0, 0.08f - 0.46f};
  At(r, gun, 0.09f, 0, [](Raster& s) { DrawGun(s, palette::kCyan); });
  BulletTrail(r, gun + Vector2{0, 0.1f}, {0, 0.02f}, 4);
  TurnArrow(r, 0.8f, 205, 335, palette::kYellow);
  Touch(r, OnCircle(0.8f, 300));
  return r.ToImage();
}

engine::Image MakeSlide1() {
  Raster r = Card();
  const float line = 0.8f;  // the ring's line in slide units
  At(r, {0, 0}, line / kEndRingFraction, 0, [](Raster& s) { DrawEndRing(s, palette::kCyan); });
  // Enemies leave the core along their headings, growing; one is about to reach the ring.
  struct Flier {
    float heading, distance, size;
  };
  const Flier fliers[] = {{140, 0.3f, 0.09f}, {200, 0.5f, 0.12f}, {40, 0.66f, 0.16f}, {270, 0.36f, 0.11f}};
  for (const Flier& f : fliers) {
    r.Fill(Segment(OnCircle(0.1f, f.heading), OnCircle(f.distance - f.size * 0.7f, f.heading), 0.006f),
           Solid(WithAlpha(palette::kMagenta, 0.35f)));
    At(r, OnCircle(f.distance, f.heading), f.size, f.heading - 90, DrawEnemySpiky);
  }
  r.Glow(Arc({0, 0}, line, 28, 52, 0.02f), 0.04f, palette::kRed, 0.9f);
  r.Stroke(Arc({0, 0}, line, 28, 52, 0.02f), 0.012f, Solid(Mix(palette::kRed, palette::kWhite, 0.5f)));
  At(r, {0, 0}, 0.1f, 0, DrawCenter);
  // The gun fires inward, toward the core; its bullets meet the enemy in their way.
  const Vector2 gun{0, -line + 0.08f};
  At(r, gun, 0.085f, 0, [](Raster& s) { DrawGun(s, palette::kCyan); });
  const Vector2 hit = OnCircle(0.36f, 270) - Vector2{0, 0.09f};
  BulletTrail(r, gun + Vector2{0, 0.1f}, hit, 4);
  At(r, hit, 0.13f, 20, [](Raster& s) { DrawSpark(s, palette::kYellow); });
  return r.ToImage();
}

engine::Image MakeSlide2() {
  Raster r = Card();
  const float line = 0.8f;
  At(r, {0, 0}, line / kEndRingFraction, 0,
     [](Raster& s) { DrawEndRing(s, WithAlpha(palette::kCyan, 0.5f)); });
  At(r, {0, 0}, line / kEndRingFraction, 0, [](Raster& s) {
    s.Glow(Ring({0, 0}, kEndRingFraction - 0.08f, 0.02f), 0.06f, palette::kOrange, 0.5f);
  });
  At(r, {0, 0}, 0.09f, 0, DrawCenter);
  // Pickups float on a circle inside the guns; shooting one gives its power, here extra guns.
  const float pickupCircle = 0.4f;
  At(r, OnCircle(pickupCircle, 150), 0.22f, 0, DrawPickupSlow);
  At(r, OnCircle(pickupCircle, 30), 0.22f, 0, DrawPickupSlowBullet);
  const Vector2 token = OnCircle(pickupCircle, 270);
  At(r, token, 0.22f, 0, DrawPickupTriple);
  const float gunCircle = line - 0.1f;
  for (float at : {0.0f, 90.0f, 180.0f}) {
    At(r, OnCircle(gunCircle, at), 0.075f, at + 90, [](Raster& s) { DrawGun(s, palette::kOrange); });
  }
  const Vector2 gun = OnCircle(gunCircle, 270);
  At(r, gun, 0.085f, 0, [](Raster& s) { DrawGun(s, palette::kCyan); });
  BulletTrail(r, gun + Vector2{0, 0.1f}, token - Vector2{0, 0.13f}, 2);
  At(r, token - Vector2{0, 0.12f}, 0.14f, 0, [](Raster& s) { DrawSpark(s, palette::kOrange); });
  return r.ToImage();
}

}  // namespace rg::art
