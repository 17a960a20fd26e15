// The sandbox's pictures: a grid cell that tiles seamlessly (each tile draws half of every border line,
// so neighbours join into one line), and the joystick's pad and knob in the game's neon style.
#include "scenes/art/SandboxArt.h"

#include <string>
#include <vector>

#include "scenes/art/ArtDrawings.h"

namespace rg {

namespace {

using art::Box;
using art::Circle;
using art::Color;
using art::Field;
using art::Raster;
using art::Ring;
using art::Solid;
using art::Vector2;
namespace palette = art::palette;

engine::Image MakeGridTile() {
  Raster r(128, 128);
  r.Clear(Solid(Color{1, 1, 1, 0.06f}));
  // Half of each border line, so that two tiles side by side show one line of full width.
  const Field inside = Box({0, 0}, {0.985f, 0.985f});
  r.Fill(art::Subtract(Box({0, 0}, {1.1f, 1.1f}), inside), Solid(Color{1, 1, 1, 0.85f}));
  // A faint cross at the middle, for a finer grid when the camera comes close.
  r.Fill(art::Segment({-0.12f, 0}, {0.12f, 0}, 0.012f), Solid(Color{1, 1, 1, 0.35f}));
  r.Fill(art::Segment({0, -0.12f}, {0, 0.12f}, 0.012f), Solid(Color{1, 1, 1, 0.35f}));
  return r.ToImage();
}

engine::Image MakeJoystickBase() {
  Raster r(256, 256);
  const float radius = 0.86f;
  r.Fill(Circle({0, 0}, radius), Solid(art::WithAlpha(palette::kNight, 0.55f)));
  r.Glow(Ring({0, 0}, radius, 0.025f), 0.06f, palette::kCyan, 0.6f);
  r.Stroke(Circle({0, 0}, radius), 0.03f, Solid(art::Mix(palette::kCyan, palette::kWhite, 0.5f)));
  // Four direction notches.
  for (const Vector2 dir : {Vector2{1, 0}, Vector2{-1, 0}, Vector2{0, 1}, Vector2{0, -1}}) {
    const Vector2 tip = dir * (radius - 0.08f);
    const Vector2 side{-dir.y * 0.07f, dir.x * 0.07f};
    r.Fill(art::Triangle(tip, tip - dir * 0.1f + side, tip - dir * 0.1f - side),
           Solid(art::WithAlpha(palette::kCyan, 0.8f)));
  }
  return r.ToImage();
}

engine::Image MakeJoystickKnob() {
  Raster r(128, 128);
  const Field knob = Circle({0, 0}, 0.8f);
  r.Glow(knob, 0.1f, palette::kCyan, 0.5f);
  r.Fill(knob, art::Radial({-0.2f, 0.25f}, 0.9f, palette::kWhite, Color{0.35f, 0.7f, 0.85f, 1}));
  r.Stroke(Circle({0, 0}, 0.78f), 0.04f, Solid(Color{1, 1, 1, 0.9f}));
  return r.ToImage();
}

struct Entry {
  const char* name;
  int width;
  int height;
  engine::Image (*make)();
};

constexpr Entry kSandboxPictures[] = {
    {art::kGridTile, 128, 128, MakeGridTile},
    {art::kJoystickBase, 256, 256, MakeJoystickBase},
    {art::kJoystickKnob, 128, 128, MakeJoystickKnob},
};

const Entry* Find(std::string_view name) {
  for (const Entry& e : kSandboxPictures)
    if (name == e.name) return &e;
  return nullptr;
}

}  // namespace

void RegisterSandboxArt() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  for (const Entry& e : kSandboxPictures) engine::PictureLibrary::Register(e.name, e.make);
}

const art::PictureInfo* FindSandboxPictureInfo(std::string_view name) {
  static const std::vector<art::PictureInfo> infos = [] {
    std::vector<art::PictureInfo> v;
    for (const Entry& e : kSandboxPictures) v.push_back({e.name, e.width, e.height});
    return v;
  }();
  for (const art::PictureInfo& info : infos)
    if (info.name == name) return &info;
  return nullptr;
}

engine::Image MakeSandboxArt(std::string_view name) {
  const Entry* e = Find(name);
  return e ? e->make() : engine::Image{};
}

}  // namespace rg
