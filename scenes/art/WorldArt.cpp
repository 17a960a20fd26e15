// The play field's pictures: every object is a few distance-field shapes painted as glow, body and a
// bright rim, so everything reads as neon light on the dark field.
#include <cmath>
#include <cstdint>
#include <vector>

#include "scenes/GameSceneParts.h"
#include "scenes/art/ArtDrawings.h"
#include "scenes/art/PictureNames.h"

namespace rg::art {
namespace {

constexpr float kPi = 3.14159265f;

// Only the colour channels are multiplied and alpha stays as it is, so a factor below 1 darkens a
// paint without making it see-through.
Color Scale(Color c, float k) {
  return {c.r * k, c.g * k, c.b * k, c.a};
}

/// A distance-like field to an Archimedean spiral r = pitch * angle / 2π, up to `turns` turns.
Field Spiral(Vector2 centre, float pitch, float turns) {
  // The lambda captures by value because the returned field is used after this function's
  // parameters are gone.
  return [=](Vector2 p) {
    const Vector2 q = p - centre;
    const float radius = std::sqrt(q.x * q.x + q.y * q.y);
    float angle = std::atan2(q.y, q.x);
    // atan2 gives -π to π; moving the negative half up makes the angle run from 0 to 2π, so that
    // each turn of the arm continues where the last one ended.
    if (angle < 0) angle += 2 * kPi;
    // This value survives when no turn of the arm passes the point's direction, which can happen
    // for `turns` below 1; the point then counts as far away.
    float best = 1e9f;
    // One direction meets the arm once per turn. With 2.6 turns, k runs over 0, 1 and 2, and the
    // third pass counts only for angles up to 0.6 of a circle, 216 degrees.
    for (int k = 0; static_cast<float>(k) <= turns; ++k) {
      const float a = angle + 2 * kPi * static_cast<float>(k);
      if (a > turns * 2 * kPi) break;
      // This is the gap measured along the radius, not the shortest distance to the curve, and it
      // has no sign: the field describes a line to stroke and has no inside to fill.
      best = std::min(best, std::fabs(radius - pitch * a / (2 * kPi)));
    }
    return best;
  };
}

/// The pickup token behind every pickup glyph: glow, a dark tinted disc and a bright rim.
void DrawToken(Raster& r, Color color) {
  // The glow and the body share this field, so the halo starts at the disc's own edge; the two
  // strokes below lie inside its radius.
  const Field disc = Circle({0, 0}, 0.6f);
  r.Glow(disc, 0.14f, color, 0.55f);
  r.Fill(disc, Radial({0, 0.2f}, 0.7f, Scale(color, 0.42f), Scale(color, 0.16f)));
  r.Stroke(Circle({0, 0}, 0.56f), 0.05f, Solid(Mix(color, palette::kWhite, 0.45f)));
  r.Stroke(Circle({0, 0}, 0.47f), 0.014f, Solid(WithAlpha(color, 0.6f)));
}

/// A glyph on a token: a coloured halo and a near-white body.
void DrawGlyph(Raster& r, const Field& glyph, Color color) {
  r.Glow(glyph, 0.05f, color, 0.8f, {{0, 0}, 0.6f});
  r.Fill(glyph, Solid(Mix(color, palette::kWhite, 0.8f)), {{0, 0}, 0.6f});
}

/// The enemies fill their own pictures more than the slides' diagrams need: their bodies then match a
/// collider of the picture's half size.
void Enlarged(Raster& r, void (*draw)(Raster&)) {
  // Push and Pop must stay paired, or the scale would carry over to later drawing. The spiky
  // star's outer radius of 0.6, grown by 0.025, becomes about 0.81 here, still inside the
  // picture's half size of 1.
  r.Push(Frame{.scale = 1.3f});
  draw(r);
  r.Pop();
}

// The parameter is a plain function pointer, so it takes a drawing with no further arguments or a
// lambda without captures. Drawings that need a colour build their own Raster instead.
engine::Image Make(int w, int h, void (*draw)(Raster&)) {
  Raster r(w, h);
  draw(r);
  return r.ToImage();
}

}  // namespace

// --- drawings ---

void DrawEndRing(Raster& r, Color color) {
  // The line sits near the picture's edge, so its wide halo shines inward only.
  const float line = kEndRingFraction;
  // The strength falls off exponentially with the depth inside the line: 0.3 next to it, about
  // 0.11 at a depth of 0.1. Outside it is 0, so the halo is not cut off by the picture's border.
  r.Shade(
      [line](Vector2 p) {
        const float d = line - std::sqrt(p.x * p.x + p.y * p.y);
        return d > 0 ? 0.3f * std::exp(-d / 0.1f) : 0.0f;
      },
      color);
  r.Glow(Ring({0, 0}, line, 0.02f), 0.012f, color, 0.9f);
  r.Stroke(Circle({0, 0}, line), 0.014f, Solid(Mix(color, palette::kWhite, 0.7f)));
  // A dashed inner guide line.
  for (int i = 0; i < 36; ++i) {
    // The 36 dashes start 10 degrees apart and are 4 degrees long, leaving gaps of 6. The last one
    // runs from 350 to 354, so it does not meet the first.
    const float from = static_cast<float>(i) * 10.0f;
    r.Fill(Arc({0, 0}, line - 0.07f, from, from + 4.0f, 0.01f), Solid(WithAlpha(color, 0.55f)));
  }
}

void DrawCenter(Raster& r) {
  // The two halos go down before the ring and the core, so the crisp shapes lie on top of their
  // own light.
  r.Glow(Circle({0, 0}, 0.2f), 0.22f, palette::kYellow, 0.55f);
  r.Glow(Ring({0, 0}, 0.48f, 0.03f), 0.05f, palette::kCyan, 0.8f);
  r.Stroke(Circle({0, 0}, 0.48f), 0.02f, Solid(Mix(palette::kCyan, palette::kWhite, 0.6f)));
  r.Fill(Circle({0, 0}, 0.27f), Radial({-0.06f, 0.08f}, 0.3f, palette::kWhite, palette::kYellow));
  for (int i = 0; i < 3; ++i) {
    // The three dots sit at 90, 210 and 330 degrees, converted to radians for cos and sin. Their
    // distance of 0.48 repeats the ring's radius, so a change to one needs the other.
    const float a = (90.0f + 120.0f * static_cast<float>(i)) * kPi / 180;
    const Vector2 dot{0.48f * std::cos(a), 0.48f * std::sin(a)};
    r.Glow(Circle(dot, 0.03f), 0.04f, palette::kCyan, 1.0f, {dot, 0.3f});
    r.Fill(Circle(dot, 0.045f), Solid(palette::kWhite), {dot, 0.1f});
  }
}

void DrawGun(Raster& r, Color trim) {
  // A cannon seen from above, 2 units wide and 3 tall: a broad armoured base, a round turret on it
  // and a thick barrel up to the muzzle at the top.
  const Field base = Box({0, -0.92f}, {0.74f, 0.46f}, 0.26f);
  // The parts overlap on purpose. The barrel spans y -0.52 to 1.12, so its lower end disappears
  // under the turret, whose top is at -0.2, and the muzzle starts at 1.01, which leaves no gap
  // between them.
  const Field turret = Circle({0, -0.7f}, 0.5f);
  const Field barrel = Box({0, 0.3f}, {0.2f, 0.82f}, 0.07f);
  const Field muzzle = Box({0, 1.14f}, {0.3f, 0.13f}, 0.06f);
  const Color light = Color{0.55f, 0.62f, 0.78f, 1};
  const Color dark = Color{0.2f, 0.24f, 0.34f, 1};
  const Color rim = Mix(trim, palette::kWhite, 0.3f);
  // One glow around the union gives a single halo; a glow per part would add up where the parts
  // overlap.
  r.Glow(Union({base, turret, barrel, muzzle}), 0.08f, trim, 0.45f);
  r.Fill(base, Linear({-0.7f, 0}, light, {0.7f, 0}, dark));
  r.Stroke(base, 0.05f, Solid(rim));
  for (float x : {-0.5f, 0.5f}) {
    r.Fill(Box({x, -1.05f}, {0.09f, 0.2f}, 0.04f), Solid(WithAlpha(trim, 0.8f)), {{x, -1.05f}, 0.4f});
  }
  // The barrel is painted over the base and before the turret, which then covers its root. Filling
  // and stroking barrel and muzzle as a union keeps an outline from crossing their joint.
  r.Fill(Union(barrel, muzzle), Linear({-0.25f, 0}, light, {0.25f, 0}, dark));
  r.Fill(Box({0, 0.36f}, {0.05f, 0.62f}, 0.03f), Solid(Mix(trim, palette::kWhite, 0.2f)));
  r.Stroke(Union(barrel, muzzle), 0.05f, Solid(rim));
  // The gradient's centre lies up and left of the turret's own centre, which puts the highlight on
  // the same side as the light end of the base and barrel gradients.
  r.Fill(turret, Radial({-0.15f, -0.5f}, 0.6f, Mix(light, palette::kWhite, 0.25f), dark));
  r.Stroke(turret, 0.05f, Solid(rim));
  r.Glow(Circle({0, -0.7f}, 0.16f), 0.1f, trim, 0.9f);
  r.Fill(Circle({0, -0.7f}, 0.18f), Radial({0, -0.7f}, 0.18f, palette::kWhite, trim));
  // The picture is 3 units tall, so half its height is 1.5, and multiplying by that turns the
  // muzzle fraction into a y coordinate.
  r.Glow(Circle({0, kGunMuzzleFraction * 1.5f}, 0.07f), 0.08f, trim, 1.0f);
  r.Fill(Circle({0, kGunMuzzleFraction * 1.5f - 0.04f}, 0.08f), Solid(palette::kWhite));
}

void DrawBullet(Raster& r) {
  r.Glow(Circle({0, 0}, 0.3f), 0.22f, palette::kYellow, 0.7f);
  // The solid body follows kBodyFraction, while the halo above keeps its fixed radius.
  r.Fill(Circle({0, 0}, kBodyFraction * 0.6f),
         Radial({0, 0}, 0.4f, palette::kWhite, Mix(palette::kYellow, palette::kWhite, 0.4f)));
}

void DrawEnemySpiky(Raster& r) {
  const Field star = Grow(Star({0, 0}, 0.6f, 0.3f, 8, 90), 0.025f);
  r.Glow(star, 0.1f, palette::kMagenta, 0.6f);
  r.Fill(star,
         Radial({0, 0}, 0.62f, Mix(palette::kMagenta, palette::kWhite, 0.3f), Color{0.35f, 0.05f, 0.4f, 1}));
  r.Stroke(star, 0.035f, Solid(Mix(palette::kMagenta, palette::kWhite, 0.55f)));
  // Eight points lie 45 degrees apart. Turning this star by half of that, from 90 to 112.5, aims
  // its points at the notches of the outer one.
  const Field inner = Grow(Star({0, 0}, 0.3f, 0.16f, 8, 112.5f), 0.015f);
  r.Fill(inner, Solid(Color{0.22f, 0.02f, 0.28f, 1}));
  r.Stroke(inner, 0.025f, Solid(palette::kMagenta));
  r.Glow(Circle({0, 0}, 0.07f), 0.06f, palette::kWhite, 0.9f, {{0, 0}, 0.5f});
  r.Fill(Circle({0, 0}, 0.09f), Solid(palette::kWhite));
}

void DrawEnemyBug(Raster& r) {
  const Color dark{0.04f, 0.25f, 0.08f, 1};
  std::vector<Field> legs;
  // The side factor of -1 or 1 mirrors x, so each limb is written once and both halves stay
  // symmetrical.
  for (int side = -1; side <= 1; side += 2) {
    const float s = static_cast<float>(side);
    legs.push_back(Segment({0.2f * s, 0.12f}, {0.52f * s, 0.3f}, 0.028f));
    legs.push_back(Segment({0.22f * s, -0.05f}, {0.58f * s, -0.05f}, 0.028f));
    legs.push_back(Segment({0.2f * s, -0.2f}, {0.5f * s, -0.42f}, 0.028f));
    legs.push_back(Segment({0.06f * s, 0.5f}, {0.2f * s, 0.66f}, 0.02f));
  }
  const Field legField = Union(legs);
  const Field shell = Grow(RegularPolygon({0, -0.05f}, 0.36f, 6, 90), 0.04f);
  const Field head = Circle({0, 0.4f}, 0.15f);
  const Field body = Union(shell, head);
  r.Glow(Union(body, legField), 0.08f, palette::kLime, 0.55f);
  // The legs and feelers are filled before the body, which then hides their inner ends: these
  // start inside the shell and the head.
  r.Fill(legField, Solid(Mix(palette::kLime, palette::kWhite, 0.2f)));
  for (int side = -1; side <= 1; side += 2) {
    // This repeats the feelers' end point from the loop above, so the two must be changed
    // together.
    const Vector2 tip{0.2f * static_cast<float>(side), 0.66f};
    r.Fill(Circle(tip, 0.045f), Solid(palette::kWhite), {tip, 0.1f});
  }
  r.Fill(body, Radial({0, 0.1f}, 0.5f, Mix(palette::kLime, palette::kWhite, 0.15f), dark));
  r.Stroke(body, 0.035f, Solid(Mix(palette::kLime, palette::kWhite, 0.5f)));
  // Shell plates: an inner hexagon and the wing seam.
  r.Stroke(RegularPolygon({0, -0.05f}, 0.22f, 6, 90), 0.022f, Solid(WithAlpha(palette::kLime, 0.8f)));
  r.Fill(Segment({0, 0.22f}, {0, -0.4f}, 0.012f), Solid(WithAlpha(palette::kLime, 0.8f)));
  for (int side = -1; side <= 1; side += 2) {
    const Vector2 eye{0.065f * static_cast<float>(side), 0.44f};
    r.Fill(Circle(eye, 0.045f), Solid(palette::kWhite), {eye, 0.1f});
    // The pupil is moved up by 0.01 within the white of the eye, so the bug looks ahead, toward
    // the top of the picture.
    r.Fill(Circle(eye + Vector2{0, 0.01f}, 0.02f), Solid(palette::kBlack), {eye, 0.1f});
  }
}

void DrawPickupSlow(Raster& r) {
  DrawToken(r, palette::kBlue);
  const Field shell = Circle({0.06f, 0.05f}, 0.22f);
  const Field foot = Union(Segment({-0.34f, -0.19f}, {0.34f, -0.19f}, 0.06f), Circle({-0.3f, -0.1f}, 0.1f));
  const Field stalks = Union(Segment({-0.33f, -0.08f}, {-0.4f, 0.13f}, 0.022f),
                             Segment({-0.27f, -0.08f}, {-0.24f, 0.12f}, 0.022f));
  const Field tips = Union(Circle({-0.4f, 0.14f}, 0.04f), Circle({-0.24f, 0.13f}, 0.04f));
  // The snail's parts are joined first, so they share one halo and show no seams.
  DrawGlyph(r, Union({foot, stalks, tips, shell}), palette::kBlue);
  // The shell's spiral is cut in the token's colour.
  r.Stroke(Spiral({0.06f, 0.05f}, 0.075f, 2.6f), 0.03f, Solid(Scale(palette::kBlue, 0.55f)),
           {{0.06f, 0.05f}, 0.25f});
}

void DrawPickupSlowBullet(Raster& r) {
  DrawToken(r, palette::kPurple);
  // The six corners run round the outline of an hourglass and pinch it to a half width of 0.035 at
  // the waist.
  const Field glass = Polygon(
      {{-0.19f, 0.3f}, {0.19f, 0.3f}, {0.035f, 0.0f}, {0.19f, -0.3f}, {-0.19f, -0.3f}, {-0.035f, 0.0f}});
  const Field bars = Union(Box({0, 0.34f}, {0.26f, 0.045f}, 0.02f), Box({0, -0.34f}, {0.26f, 0.045f}, 0.02f));
  const Field sand = Union({Triangle({-0.11f, 0.17f}, {0.11f, 0.17f}, {0, 0.03f}),
                            Triangle({-0.16f, -0.29f}, {0.16f, -0.29f}, {0, -0.12f}),
                            Segment({0, 0.03f}, {0, -0.2f}, 0.012f)});
  r.Glow(glass, 0.05f, palette::kPurple, 0.7f, {{0, 0}, 0.6f});
  // The glass is mostly transparent, so it does not go through DrawGlyph. The bars and sand follow
  // on top, where the tint cannot veil them.
  r.Fill(glass, Solid(WithAlpha(Mix(palette::kPurple, palette::kWhite, 0.3f), 0.25f)));
  r.Stroke(glass, 0.035f, Solid(Mix(palette::kPurple, palette::kWhite, 0.8f)));
  DrawGlyph(r, Union(bars, sand), palette::kPurple);
}

void DrawPickupTriple(Raster& r) {
  DrawToken(r, palette::kOrange);
  const Vector2 root{0, -0.3f};
  auto arrow = [&](float angle) {
    const Field a =
        Union(Segment({0, 0}, {0, 0.42f}, 0.04f), Triangle({-0.12f, 0.38f}, {0.12f, 0.38f}, {0, 0.6f}));
    // The arrow is built upright with its tail at the origin, then turned and moved to the root,
    // so all three fan out from one point. The middle tip reaches y = -0.3 + 0.6 = 0.3; the outer
    // two end near y 0.19 and 0.34 to either side.
    return Place(a, Frame{.offset = root, .scale = 1, .angleDegrees = angle});
  };
  DrawGlyph(r, Union({arrow(35), arrow(0), arrow(-35)}), palette::kOrange);
}

void DrawSpark(Raster& r, Color color) {
  r.Shade(
      [](Vector2 p) {
        const float ax = std::fabs(p.x), ay = std::fabs(p.y);
        // Each beam is a narrow bell curve across its axis, down to about a third at 0.045, and
        // fades along the axis to 0 at distance 1, the picture's edge.
        const float beam = std::exp(-ay * ay / 0.002f) * (1 - Smoothstep(0, 1, ax)) +
                           std::exp(-ax * ax / 0.002f) * (1 - Smoothstep(0, 1, ay));
        const float core = std::exp(-(ax * ax + ay * ay) / 0.03f);
        // At the centre both beams and the core are 1 each; the cap keeps their sum of 3 at full
        // strength.
        return std::min(1.0f, beam + core);
      },
      color);
}

// --- pictures ---

engine::Image MakeBackground() {
  // Light in the middle, darker toward the rim, with a faint dot grid, a few stars and a soft cloudy
  // texture: the cycling background colour tints it.
  Raster r(288, 512);
  r.Clear([](Vector2 p) {
    const float d = std::sqrt(p.x * p.x + p.y * p.y);
    // Brightness is 1 up to 0.2 from the centre and drops to 0.55 at 1.9. The corners lie about
    // 2.04 away, so they get the full darkening.
    const float v = 1.0f - 0.45f * Smoothstep(0.2f, 1.9f, d);
    // fmod keeps the sign of its input, so adding 10, a whole number of 0.2 cells, makes the
    // coordinate positive without moving the grid. The result is the distance to the cell's
    // middle: x = 0.1 gives 0, a dot's centre.
    const float gx = std::fabs(std::fmod(p.x + 10.0f, 0.2f) - 0.1f),
                gy = std::fabs(std::fmod(p.y + 10.0f, 0.2f) - 0.1f);
    const float dot = 0.07f * (1 - Smoothstep(0.0f, 0.016f, std::sqrt(gx * gx + gy * gy)));
    // Subtracting 0.5 lets the noise darken as well as lighten, so the texture does not simply
    // raise the overall brightness.
    const float cloud = 0.08f * (Noise(p * 2.5f, 7) - 0.5f) + 0.04f * (Noise(p * 6, 8) - 0.5f);
    const float l = std::min(1.0f, v + dot + cloud);
    return Color{l, l, l, 1};
  });
  const Vector2 half = r.halfExtent();
  for (std::uint32_t i = 0; i < 40; ++i) {
    // The hashes of the loop index stand in for random numbers, with a different second argument
    // for x, y and size so that the three do not move together. Times 2 minus 1 spreads them over
    // both sides of the centre.
    const Vector2 at{(Hash01(i, 51) * 2 - 1) * half.x, (Hash01(i, 52) * 2 - 1) * half.y};
    const float size = 0.003f + 0.006f * Hash01(i, 53);
    r.Glow(Circle(at, size), size * 0.6f, palette::kWhite, 0.35f, {at, 0.05f});
  }
  return r.ToImage();
}

engine::Image MakeEndRing() {
  Raster r(512, 512);
  DrawEndRing(r, palette::kCyan);
  return r.ToImage();
}

engine::Image MakeCenter() {
  return Make(128, 128, DrawCenter);
}
engine::Image MakeGun() {
  // The 2 to 3 proportion matters: DrawGun counts on y running from -1.5 to 1.5 while x runs from
  // -1 to 1.
  Raster r(96, 144);
  DrawGun(r, palette::kCyan);
  return r.ToImage();
}
engine::Image MakeGunExtra() {
  Raster r(96, 144);
  DrawGun(r, palette::kOrange);
  return r.ToImage();
}
engine::Image MakeBullet() {
  return Make(32, 32, DrawBullet);
}
engine::Image MakeEnemy0() {
  // The lambda captures nothing, so it converts to the function pointer that Make expects while
  // still passing Enlarged its second argument.
  return Make(128, 128, [](Raster& r) { Enlarged(r, DrawEnemySpiky); });
}
engine::Image MakeEnemy1() {
  return Make(128, 128, [](Raster& r) { Enlarged(r, DrawEnemyBug); });
}
engine::Image MakePickupSlow() {
  return Make(128, 128, DrawPickupSlow);
}
engine::Image MakePickupSlowBullet() {
  return Make(128, 128, DrawPickupSlowBullet);
}
engine::Image MakePickupTriple() {
  return Make(128, 128, DrawPickupTriple);
}

engine::Image MakeSlowEffect() {
  // Frost creeping in from the screen's edges: a blue haze, ice flakes in it, a clear centre.
  Raster r(288, 512);
  const Vector2 half = r.halfExtent();
  const Field edge = Box({0, 0}, half, 0.25f);
  auto fbm = [](Vector2 p, std::uint32_t seed) {
    // The three weights add up to 1, so the sum keeps the range of a single noise layer. Each call
    // uses three seeds in a row, and the calls below, from 11 and from 31, share none.
    return 0.5f * Noise(p * 4, seed) + 0.3f * Noise(p * 9, seed + 1) + 0.2f * Noise(p * 19, seed + 2);
  };
  r.Shade(
      [&](Vector2 p) {
        // The field is negative inside the box, so its negation is the depth from the edge. In the
        // rounded-off corners it drops below 0, where the haze is at full strength.
        const float inside = -edge(p);
        // The noise varies how far the haze reaches inward, between 0.15 and 0.45 units, which
        // makes its inner border ragged.
        return (1 - Smoothstep(0.0f, 0.15f + 0.3f * fbm(p, 11), inside)) * 0.7f;
      },
      Color{0.4f, 0.68f, 1.0f, 1});
  r.Shade(
      [&](Vector2 p) {
        const float inside = -edge(p);
        // Both factors must be above 0: the noise cuts patches out, and the depth term ends them
        // 0.22 units from the edge.
        return Smoothstep(0.55f, 0.75f, fbm(p * 1.7f, 31)) * (1 - Smoothstep(0.0f, 0.22f, inside)) * 0.8f;
      },
      Color{0.85f, 0.95f, 1.0f, 1});
  for (std::uint32_t i = 0; i < 90; ++i) {
    // Flakes gather near the edges: pick a point, then pull it toward the nearest side.
    Vector2 at{(Hash01(i, 41) * 2 - 1) * half.x, (Hash01(i, 42) * 2 - 1) * half.y};
    const float pull = 0.55f + 0.45f * Hash01(i, 43);
    // The smaller gap decides which side is nearest, and only that coordinate moves.
    if (half.x - std::fabs(at.x) < half.y - std::fabs(at.y)) {
      // The gap shrinks by (1 - pull) × 0.5, and copysign puts the flake back on its own side.
      // With half width 1, x = -0.6 and pull 0.8, the gap goes from 0.4 to 0.04, so x becomes
      // -0.96.
      at.x = std::copysign(half.x - (half.x - std::fabs(at.x)) * (1 - pull) * 0.5f, at.x);
    } else {
      at.y = std::copysign(half.y - (half.y - std::fabs(at.y)) * (1 - pull) * 0.3f, at.y);
    }
    const float size = 0.025f + 0.05f * Hash01(i, 44);
    // A six-pointed star looks the same after 60 degrees, so this range of turns covers every
    // distinct orientation.
    const Field flake = Star(at, size, size * 0.3f, 6, 90 + 60 * Hash01(i, 45));
    r.Glow(flake, size * 0.5f, palette::kBlue, 0.6f, {at, size * 4});
    r.Fill(flake, Solid(WithAlpha(palette::kWhite, 0.9f)), {at, size * 1.5f});
  }
  return r.ToImage();
}

engine::Image MakeTripleEffect() {
  // A flickering orange fire ring on the guns' circle, with a warm tinge at the screen's edges. The
  // picture spans the field's visible width, so the ring's radius in picture units is gun radius over
  // half that width.
  Raster r(288, 512);
  const float line = field::kGunRadius / field::kViewHalfWidth;
  const Vector2 half = r.halfExtent();
  const Field edge = Box({0, 0}, half, 0.25f);
  r.Shade(
      [&](Vector2 p) {
        const float radius = std::sqrt(p.x * p.x + p.y * p.y);
        const float angle = std::atan2(p.y, p.x);
        const float flicker = 0.7f + 0.3f * Noise({angle * 5 + 10, radius * 4}, 21);
        const float d = radius - line;
        // Both branches give 1 on the line, so there is no step there. The fire fades faster
        // outward than inward: 0.12 units away it is about 0.09 outside and 0.37 inside.
        const float ring = d > 0 ? std::exp(-d / 0.05f) : std::exp(d / 0.12f);
        const float rim = (1 - Smoothstep(0.0f, 0.25f, -edge(p))) * 0.3f;
        // On the line the rim light can lift the sum above 1, so it is capped.
        return std::min(1.0f, ring * flicker + rim);
      },
      palette::kOrange);
  r.Glow(Ring({0, 0}, line, 0.01f), 0.02f, palette::kYellow, 0.6f);
  r.Stroke(Circle({0, 0}, line), 0.008f, Solid(Mix(palette::kYellow, palette::kWhite, 0.5f)));
  return r.ToImage();
}

engine::Image MakeParticle() {
  Raster r(32, 32);
  r.Shade(
      [](Vector2 p) {
        const float d2 = p.x * p.x + p.y * p.y;
        // The bell curve alone never reaches 0; the second factor brings it there at radius 1, so
        // the square picture shows no edge.
        return std::exp(-d2 / 0.18f) * (1 - Smoothstep(0.8f, 1.0f, std::sqrt(d2)));
      },
      palette::kWhite);
  return r.ToImage();
}

engine::Image MakeSpark() {
  Raster r(64, 64);
  DrawSpark(r, palette::kWhite);
  return r.ToImage();
}

engine::Image MakeBird() {
  Raster r(128, 64);  // 2 x 1 units
  const Color body = Color{1.0f, 0.5f, 0.4f, 1};
  const Field shape = Union({Ellipse({-0.1f, -0.1f}, {0.6f, 0.3f}), Circle({0.55f, 0.12f}, 0.22f),
                             Triangle({-0.6f, -0.05f}, {-1.05f, 0.25f}, {-0.95f, -0.35f})});
  const Field wing = Triangle({-0.35f, 0.0f}, {0.25f, 0.0f}, {-0.45f, 0.8f});
  r.Glow(Union(shape, wing), 0.08f, body, 0.5f);
  r.Fill(shape, Linear({0, 0.3f}, body, {0, -0.4f}, Scale(body, 0.55f)));
  r.Fill(Triangle({0.72f, 0.2f}, {0.72f, 0.02f}, {0.98f, 0.08f}), Solid(palette::kYellow));
  r.Fill(wing,
         Linear({0, 0}, Mix(body, palette::kWhite, 0.3f), {0, 0.8f}, Mix(body, palette::kYellow, 0.5f)));
  // Stroking the union outlines the silhouette only, with no line where the wing crosses the body.
  // The beak is left out of both the glow and the outline.
  r.Stroke(Union(shape, wing), 0.03f, Solid(Mix(body, palette::kWhite, 0.5f)));
  r.Fill(Circle({0.6f, 0.17f}, 0.05f), Solid(palette::kBlack));
  return r.ToImage();
}

engine::Image MakeBalloon() {
  Raster r(64, 128);  // 1 x 2 units
  const Color skin = palette::kMagenta;
  std::vector<Field> string;
  for (int i = 0; i < 6; ++i) {
    const float y0 = -0.5f - 0.23f * static_cast<float>(i), y1 = y0 - 0.23f;
    // Odd and even pieces swap their x ends, so each starts where the one before stopped: (0,
    // -0.5) to (0.07, -0.73), then back to (0, -0.96). The sixth ends at y -1.88, just inside the
    // picture's half height of 2.
    string.push_back(Segment({i % 2 == 0 ? 0.0f : 0.07f, y0}, {i % 2 == 0 ? 0.07f : 0.0f, y1}, 0.018f));
  }
  r.Fill(Union(string), Solid(WithAlpha(palette::kWhite, 0.8f)));
  // The small triangle is the knot; its base at y -0.48 meets the top of the string.
  const Field shape =
      Union(Ellipse({0, 0.6f}, {0.78f, 0.98f}), Triangle({-0.1f, -0.48f}, {0.1f, -0.48f}, {0, -0.3f}));
  r.Glow(shape, 0.1f, skin, 0.5f);
  r.Fill(shape, Radial({-0.25f, 0.95f}, 1.3f, Mix(skin, palette::kWhite, 0.5f), Scale(skin, 0.6f)));
  r.Fill(Ellipse({-0.32f, 0.95f}, {0.12f, 0.25f}), Solid(WithAlpha(palette::kWhite, 0.55f)));
  return r.ToImage();
}

engine::Image MakeCloud() {
  Raster r(256, 128);  // 2 x 1 units
  // The box fills the gaps under the four puffs and gives them a common flat base; its corner
  // radius equals its half height, so its ends are round.
  const Field shape =
      Union({Circle({-1.1f, -0.25f}, 0.45f), Circle({-0.42f, 0.12f}, 0.66f), Circle({0.42f, 0.05f}, 0.6f),
             Circle({1.12f, -0.28f}, 0.42f), Box({0, -0.45f}, {1.2f, 0.28f}, 0.28f)});
  r.Fill(shape, Linear({0, 0.8f}, palette::kWhite, {0, -0.8f}, Color{0.7f, 0.8f, 1.0f, 0.8f}), {}, 3);
  return r.ToImage();
}

}  // namespace rg::art
