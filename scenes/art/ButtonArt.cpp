// The play screen's own buttons and the rotary control's knob. Unlike the tintable UI plates these are
// finished pictures in the field's neon colours (drawn with a white image colour): a dark glass body,
// a glowing rim and a white glyph. Wide buttons keep their middle free for the caption text.
#include <cmath>

#include "scenes/art/ArtDrawings.h"
#include "scenes/art/PictureNames.h"

namespace rg::art {
namespace {

const Color kGlass{0.05f, 0.07f, 0.16f, 0.88f};

/// A glass body with a neon rim; the glow stays inside the picture's margin.
void GlassBody(Raster& r, const Field& body, Color rim) {
  r.Glow(body, 0.05f, rim, 0.45f);
  r.Fill(body, Linear({0, 1}, Mix(kGlass, rim, 0.18f), {0, -1}, kGlass));
  const Vector2 half = r.halfExtent();
  r.Fill(Intersect(Grow(body, -0.05f), Box({0, half.y * 0.5f}, {half.x, half.y * 0.5f})),
         Solid(WithAlpha(palette::kWhite, 0.06f)));
  r.Stroke(Grow(body, -0.025f), 0.045f, Solid(Mix(rim, palette::kWhite, 0.45f)));
}

void GlyphAt(Raster& r, const Field& glyph, Vector2 at, float scale, Color halo) {
  r.Push(Frame{.offset = at, .scale = scale});
  r.Glow(glyph, 0.05f, halo, 0.7f, {{0, 0}, 0.8f});
  r.Fill(glyph, Solid(palette::kWhite), {{0, 0}, 0.8f});
  r.Pop();
}

engine::Image RoundButton(const Field& glyph, Color rim) {
  Raster r(128, 128);
  GlassBody(r, Circle({0, 0}, 0.84f), rim);
  GlyphAt(r, glyph, {0, 0}, 0.95f, rim);
  return r.ToImage();
}

/// A pill button `width` x `height` with a glyph near its left end.
engine::Image PillButton(int width, int height, const Field& glyph, Color rim) {
  Raster r(width, height);
  const Vector2 half = r.halfExtent();
  const float inset = 0.14f;
  const Field body = Box({0, 0}, {half.x - inset, half.y - inset}, half.y - inset);
  GlassBody(r, body, rim);
  GlyphAt(r, glyph, {-half.x + half.y, 0}, 1.0f, rim);
  return r.ToImage();
}

}  // namespace

engine::Image MakeBtnPause() {
  return RoundButton(GlyphPause(), palette::kCyan);
}
engine::Image MakeBtnMenu() {
  return RoundButton(GlyphHome(), palette::kMagenta);
}
engine::Image MakeBtnShowVideo() {
  return PillButton(512, 120, GlyphFilm(), palette::kLime);
}
engine::Image MakeBtnRestart() {
  return PillButton(320, 128, GlyphRestart(), palette::kCyan);  // the shape of its 380x150 button
}
engine::Image MakeBtnHome() {
  return PillButton(320, 128, GlyphHome(), palette::kMagenta);
}

engine::Image MakeControlKnob() {
  // A dial under the finger: a ring with ticks, a bright marker at the top and two turn hints.
  Raster r(256, 256);
  const float radius = 0.72f;
  r.Glow(Ring({0, 0}, radius, 0.03f), 0.06f, palette::kCyan, 0.6f);
  r.Fill(Circle({0, 0}, radius), Solid(WithAlpha(palette::kNight, 0.45f)));
  r.Stroke(Circle({0, 0}, radius), 0.03f, Solid(Mix(palette::kCyan, palette::kWhite, 0.5f)));
  for (int i = 0; i < 24; ++i) {
    const float a = static_cast<float>(i) * 15.0f * 0.017453292f;
    const Vector2 dir{std::cos(a), std::sin(a)};
    const float length = i % 6 == 0 ? 0.12f : 0.06f;
    r.Fill(Segment(dir * (radius - 0.05f), dir * (radius - 0.05f - length), 0.008f),
           Solid(WithAlpha(palette::kCyan, 0.75f)));
  }
  for (float side : {-1.0f, 1.0f}) {
    // Arcs beside the marker with heads pointing away from it: turn either way.
    const float from = side < 0 ? 100.0f : 45.0f, to = side < 0 ? 135.0f : 80.0f;
    const float tipDeg = side < 0 ? to : from;
    const float a = tipDeg * 0.017453292f;
    const Vector2 at{(radius + 0.14f) * std::cos(a), (radius + 0.14f) * std::sin(a)};
    const Vector2 normal{std::cos(a), std::sin(a)};
    const Vector2 tangent = Vector2{-normal.y, normal.x} * (side < 0 ? 1.0f : -1.0f);
    const Field arrow = Union(Arc({0, 0}, radius + 0.14f, from, to, 0.035f),
                              Triangle(at + tangent * 0.09f, at + normal * 0.07f, at - normal * 0.07f));
    r.Glow(arrow, 0.03f, palette::kYellow, 0.6f);
    r.Fill(arrow, Solid(Mix(palette::kYellow, palette::kWhite, 0.4f)));
  }
  r.Glow(Circle({0, radius}, 0.06f), 0.06f, palette::kWhite, 0.9f);
  r.Fill(Circle({0, radius}, 0.07f), Solid(palette::kWhite));
  r.Glow(Circle({0, 0}, 0.08f), 0.08f, palette::kCyan, 0.8f);
  r.Fill(Circle({0, 0}, 0.08f), Solid(Mix(palette::kCyan, palette::kWhite, 0.7f)));
  return r.ToImage();
}

}  // namespace rg::art
