// Every spark has a fixed start (scattered around and beyond the screen), a target on the ring and a delay,
// all from a hash of its index. A frame eases each spark from start to target along a slight spiral;
// the ring's light fades in as the sparks land, flashes once when the last ones arrive, then glows steadily.
#include "scenes/art/Intro.h"

#include <algorithm>
#include <cmath>

#include "scenes/art/ArtDrawings.h"
#include "scenes/art/PictureNames.h"

namespace rg {
namespace {

using art::Color;
using art::Vector2;

constexpr int kSparks = 220;
constexpr float kRingRadius = 0.72f;  // units of the frame's half shorter side
constexpr float kPi = 3.14159265f;

float EaseOutCubic(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float u = 1 - t;
  return 1 - u * u * u;
}

}  // namespace

engine::Image MakeIntroFrame(int frame, int width, int height) {
  frame = std::clamp(frame, 0, kIntroFrameCount - 1);
  art::Raster r(std::max(width, 1), std::max(height, 1));
  const float time = static_cast<float>(frame) / kIntroFps;  // seconds
  const Vector2 half = r.halfExtent();
  r.Clear(art::Radial({0, 0}, std::max(half.x, half.y), Color{0.06f, 0.07f, 0.16f, 1}, art::palette::kNight));

  // The ring's light: fades in from 1.0 s, flashes at 1.7 s, then stays.
  const float fade = art::Smoothstep(1.0f, 1.7f, time);
  const float flash = std::exp(-std::pow((time - 1.75f) / 0.12f, 2.0f));
  if (fade > 0) {
    r.Push(art::Frame{.scale = kRingRadius / art::kEndRingFraction});
    r.Glow(art::Ring({0, 0}, art::kEndRingFraction, 0.02f), 0.05f + 0.1f * flash, art::palette::kCyan,
           0.9f * fade + flash);
    r.Stroke(art::Circle({0, 0}, art::kEndRingFraction), 0.014f,
             art::Solid(art::WithAlpha(art::Mix(art::palette::kCyan, art::palette::kWhite, 0.7f), fade)));
    r.Pop();
  }
  if (flash > 0.01f) {
    r.Glow(art::Circle({0, 0}, 0.05f), 0.3f, art::palette::kWhite, 0.5f * flash);
  }

  for (int i = 0; i < kSparks; ++i) {
    const auto id = static_cast<std::uint32_t>(i);
    const float delay = 0.9f * art::Hash01(id, 1);
    const float travel = 0.7f + 0.3f * art::Hash01(id, 2);
    const float t = (time - delay) / travel;
    if (t < 0) continue;
    const float target = 2 * kPi * static_cast<float>(i) / kSparks;
    const float startAngle = target + (art::Hash01(id, 3) - 0.5f) * 2.5f;
    const float startRadius = 1.4f + 1.2f * art::Hash01(id, 4);
    const float e = EaseOutCubic(t);
    const float radius = startRadius + (kRingRadius - startRadius) * e;
    const float angle = startAngle + (target - startAngle) * e;
    const Vector2 at{radius * std::cos(angle), radius * std::sin(angle)};
    const bool landed = t >= 1;
    const float size = landed ? 0.008f : 0.012f;
    const float glow = landed ? 0.5f * (1 - fade) + 0.15f : 0.9f;
    const Color tint =
        art::Mix(art::palette::kCyan, i % 3 == 0 ? art::palette::kMagenta : art::palette::kWhite, 0.35f);
    r.Glow(art::Circle(at, size), 0.02f, tint, glow, {at, 0.12f});
  }
  return r.ToImage();
}

}  // namespace rg
