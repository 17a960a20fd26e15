// The UI's pictures. Buttons, panels and the fill bar are white with grey shading so that an image's
// colour tints them; icons are white glyphs with a soft shadow, meant to sit on a tinted button.
#include <cmath>
#include <vector>

#include "scenes/art/ArtDrawings.h"
#include "scenes/art/PictureNames.h"

namespace rg::art {
namespace {

// Black stays black under a tint, so the shadow looks the same on a button of any colour.
const Color kShadow{0, 0, 0, 0.4f};

/// A rounded plate: a drop shadow, a top-lit gradient body, a gloss band and a bright inner rim.
engine::Image Plate(int w, int h, float corner, float rimWidth) {
  Raster r(w, h);
  const Vector2 half = r.halfExtent();
  // Four pixels expressed in drawing units, so the border around the body is equally wide on every
  // plate size. The shadow below drops by 0.6 of it, which is 2.4 pixels.
  const float margin = 4 / r.unitPixels();
  const Vector2 bodyHalf{half.x - margin, half.y - margin};
  const Field body = Box({0, 0}, bodyHalf, corner);
  r.Fill(Place(body, Frame{.offset = {0, -margin * 0.6f}}), Solid(kShadow), {}, 5);
  r.Fill(body, Linear({0, bodyHalf.y}, palette::kWhite, {0, -bodyHalf.y}, Color{0.7f, 0.7f, 0.74f, 1}));
  // The box spans from the middle of the plate to its top edge; intersecting it with the body
  // keeps the gloss inside the rounded corners.
  r.Fill(Intersect(body, Box({0, bodyHalf.y * 0.5f}, {bodyHalf.x, bodyHalf.y * 0.5f})),
         Solid(WithAlpha(palette::kWhite, 0.2f)));
  r.Stroke(Grow(body, rimWidth), rimWidth, Solid(Color{1, 1, 1, 0.9f}));
  return r.ToImage();
}

/// An icon: a white glyph over its own soft shadow.
engine::Image Icon(const Field& glyph) {
  // Layers go from back to front: shadow, faint glow, then the solid glyph, which must come last
  // to keep its edge crisp.
  Raster r(kIconSize, kIconSize);
  r.Fill(Place(glyph, Frame{.offset = {0.02f, -0.04f}}), Solid(kShadow), {}, 4);
  r.Glow(glyph, 0.03f, palette::kWhite, 0.25f);
  r.Fill(glyph, Solid(palette::kWhite));
  return r.ToImage();
}

Field Speaker() {
  return Union(Box({-0.36f, 0}, {0.1f, 0.14f}, 0.03f),
               Grow(Polygon({{-0.3f, 0.13f}, {-0.09f, 0.33f}, {-0.09f, -0.33f}, {-0.3f, -0.13f}}), 0.03f));
}

// Two tilted heads, two stems and a slanted beam. The right half sits 0.1 higher than the left,
// and the beam rises by the same 0.1. The beam's ends line up with the stems' outer sides: -0.12 -
// 0.035 = -0.155 and 0.38 + 0.035 = 0.415. Move a stem and the beam must follow.
Field Note() {
  return Union({Place(Ellipse({0, 0}, {0.15f, 0.11f}), Frame{.offset = {-0.24f, -0.3f}, .angleDegrees = 20}),
                Place(Ellipse({0, 0}, {0.15f, 0.11f}), Frame{.offset = {0.26f, -0.2f}, .angleDegrees = 20}),
                Segment({-0.12f, -0.27f}, {-0.12f, 0.34f}, 0.035f),
                Segment({0.38f, -0.17f}, {0.38f, 0.44f}, 0.035f),
                Polygon({{-0.155f, 0.38f}, {0.415f, 0.48f}, {0.415f, 0.32f}, {-0.155f, 0.22f}})});
}

/// Cuts a slash out of the glyph with a gap around it, then draws the slash.
Field Slashed(Field glyph) {
  const Field slash = Segment({-0.42f, -0.42f}, {0.42f, 0.42f}, 0.045f);
  // The cut uses the slash grown by 0.05, and the slash is added only afterwards; in the other
  // order it would be cut away too.
  return Union(Subtract(std::move(glyph), Grow(slash, 0.05f)), slash);
}

Field Chevron() {
  return Union(Segment({-0.12f, 0.3f}, {0.16f, 0}, 0.075f), Segment({0.16f, 0}, {-0.12f, -0.3f}, 0.075f));
}

}  // namespace

engine::Image MakeWhite() {
  Raster r(8, 8);
  r.Clear(Solid(palette::kWhite));
  return r.ToImage();
}

engine::Image MakeButton() {
  return Plate(384, 128, 0.42f, 0.03f);
}
// Repeats Plate()'s layers on a disc, with fixed distances in place of the pixel margin. The rim
// is centred at 0.86 so that it stays within the 0.9 body.
engine::Image MakeButtonRound() {
  Raster r(128, 128);
  const Field body = Circle({0, 0}, 0.9f);
  r.Fill(Place(body, Frame{.offset = {0, -0.04f}}), Solid(kShadow), {}, 5);
  r.Fill(body, Linear({0, 0.9f}, palette::kWhite, {0, -0.9f}, Color{0.7f, 0.7f, 0.74f, 1}));
  r.Fill(Intersect(body, Box({0, 0.45f}, {0.9f, 0.45f})), Solid(WithAlpha(palette::kWhite, 0.2f)));
  r.Stroke(Circle({0, 0}, 0.86f), 0.04f, Solid(Color{1, 1, 1, 0.9f}));
  return r.ToImage();
}
engine::Image MakePanel() {
  return Plate(320, 480, 0.14f, 0.012f);
}
engine::Image MakePanelWide() {
  return Plate(512, 256, 0.2f, 0.02f);
}
engine::Image MakeFillBar() {
  return Plate(512, 64, 0.85f, 0.08f);
}

// Declared outside the unnamed namespace, unlike Speaker() and Note(), so the bare shape can be
// used by other source files as well as by its icon.
Field GlyphPause() {
  return Union(Box({-0.19f, 0}, {0.09f, 0.38f}, 0.04f), Box({0.19f, 0}, {0.09f, 0.38f}, 0.04f));
}
engine::Image MakeIconPause() {
  return Icon(GlyphPause());
}

engine::Image MakeIconPlay() {
  // The centroid lies at x = (-0.22 - 0.22 + 0.4) / 3, about -0.01, so the triangle looks centred
  // although it reaches further right than left. Growing it rounds the corners.
  return Icon(Grow(Triangle({-0.22f, -0.36f}, {-0.22f, 0.36f}, {0.4f, 0}), 0.05f));
}

engine::Image MakeIconSoundOn() {
  return Icon(
      Union({Speaker(), Arc({-0.08f, 0}, 0.22f, -45, 45, 0.07f), Arc({-0.08f, 0}, 0.4f, -45, 45, 0.07f)}));
}

engine::Image MakeIconSoundOff() {
  return Icon(Union({Speaker(), Segment({0.08f, -0.14f}, {0.36f, 0.14f}, 0.05f),
                     Segment({0.08f, 0.14f}, {0.36f, -0.14f}, 0.05f)}));
}

engine::Image MakeIconMusicOn() {
  return Icon(Note());
}
engine::Image MakeIconMusicOff() {
  return Icon(Slashed(Note()));
}

Field GlyphHome() {
  const Field roof = Grow(Triangle({-0.46f, 0.04f}, {0.46f, 0.04f}, {0, 0.44f}), 0.04f);
  // The door's bottom at -0.47 passes the wall's bottom at -0.46, so no thin strip of wall is left
  // under the opening.
  const Field house =
      Subtract(Box({0, -0.2f}, {0.3f, 0.26f}, 0.03f), Box({0, -0.3f}, {0.085f, 0.17f}, 0.03f));
  return Union({roof, house, Box({0.25f, 0.3f}, {0.05f, 0.12f})});
}
engine::Image MakeIconHome() {
  return Icon(GlyphHome());
}

Field GlyphRestart() {
  constexpr float kRadius = 0.3f;
  const float a = 55 * 0.017453292f;  // the arrow's head stands at 55°, pointing clockwise
  const Vector2 at{kRadius * std::cos(a), kRadius * std::sin(a)};
  const Vector2 tangent{std::sin(a), -std::cos(a)};
  const Vector2 normal{std::cos(a), std::sin(a)};
  const Field head = Triangle(at + tangent * 0.16f, at - normal * 0.17f - tangent * 0.04f,
                              at + normal * 0.17f - tangent * 0.04f);
  // The arc covers 290 degrees and leaves a gap from 345 round to 55. The head's tip reaches into
  // that gap to about 27 degrees, well short of the arc's other end.
  return Union(Arc({0, 0}, kRadius, 55, 345, 0.1f), head);
}
engine::Image MakeIconRestart() {
  return Icon(GlyphRestart());
}

Field GlyphFilm() {
  Field film = Subtract(Box({0, 0}, {0.48f, 0.36f}, 0.06f), Box({0, 0}, {0.28f, 0.3f}, 0.02f));
  for (int i = 0; i < 4; ++i) {
    // Rows at -0.225, -0.075, 0.075 and 0.225, evenly spaced about the middle; each pass punches
    // one hole in the left strip and one in the right.
    const float y = -0.225f + 0.15f * static_cast<float>(i);
    film = Subtract(Subtract(film, Box({-0.385f, y}, {0.04f, 0.04f}, 0.01f)),
                    Box({0.385f, y}, {0.04f, 0.04f}, 0.01f));
  }
  return Union(film, Grow(Triangle({-0.09f, -0.13f}, {-0.09f, 0.13f}, {0.14f, 0}), 0.02f));
}
engine::Image MakeIconAdvert() {
  return Icon(GlyphFilm());
}

engine::Image MakeIconNext() {
  return Icon(Place(Chevron(), Frame{.offset = {0.02f, 0}}));
}
engine::Image MakeIconPrev() {
  // The mirror is applied after the shift, so the shift flips too and this icon is the exact
  // reflection of the next icon.
  return Icon(MirrorX(Place(Chevron(), Frame{.offset = {0.02f, 0}})));
}

engine::Image MakeIconSettings() {
  const Field gear = [](Vector2 p) {
    const float radius = std::sqrt(p.x * p.x + p.y * p.y);
    const float angle = std::atan2(p.y, p.x);
    // Eight teeth, one every 45 degrees. Multiplying the cosine by 2.5 and clamping it gives flat
    // tops and steep flanks, then the result is mapped to 0..1. At angle 0 the tooth is 1 and the
    // edge lies at 0.42; at 22.5 degrees it is 0 and the edge lies at 0.32.
    const float tooth = std::fmin(std::fmax(std::cos(angle * 8) * 2.5f, -1.0f), 1.0f) * 0.5f + 0.5f;
    // On the flanks this value changes faster than a true distance would; the 0.8 partly makes up
    // for that.
    return (radius - (0.32f + 0.1f * tooth)) * 0.8f;
  };
  return Icon(Subtract(gear, Circle({0, 0}, 0.14f)));
}

engine::Image MakeIconClose() {
  return Icon(Union(Segment({-0.28f, -0.28f}, {0.28f, 0.28f}, 0.07f),
                    Segment({-0.28f, 0.28f}, {0.28f, -0.28f}, 0.07f)));
}

engine::Image MakeIconAchievements() {
  // The bowl is the lower part of a circle, cut off at y = 0.24, and the box above overlaps it
  // from 0.22 so that no seam shows. The handles are half circles centred on the cup's sides,
  // bulging outward.
  const Field cup = Union(Box({0, 0.32f}, {0.27f, 0.1f}, 0.02f),
                          Intersect(Circle({0, 0.24f}, 0.27f), Box({0, 0.0f}, {0.3f, 0.24f})));
  const Field handles =
      Union(Arc({-0.27f, 0.22f}, 0.12f, 90, 270, 0.05f), Arc({0.27f, 0.22f}, 0.12f, -90, 90, 0.05f));
  const Field stand = Union({Box({0, -0.12f}, {0.05f, 0.12f}), Box({0, -0.27f}, {0.14f, 0.04f}, 0.02f),
                             Box({0, -0.37f}, {0.22f, 0.06f}, 0.02f)});
  return Icon(Union({cup, handles, stand}));
}

engine::Image MakeIconLeaderboard() {
  // The three bars share a bottom at -0.4, since each centre minus its half height gives that
  // value (-0.12 - 0.28, -0.22 - 0.18, -0.28 - 0.12). Change a height and its centre must change
  // with it.
  return Icon(Union({Box({0, -0.12f}, {0.13f, 0.28f}, 0.02f), Box({-0.3f, -0.22f}, {0.13f, 0.18f}, 0.02f),
                     Box({0.3f, -0.28f}, {0.13f, 0.12f}, 0.02f),
                     Grow(Star({0, 0.33f}, 0.12f, 0.05f, 5, 90), 0.01f)}));
}

engine::Image MakeIconAbout() {
  return Icon(Union(
      {Ring({0, 0}, 0.42f, 0.07f), Circle({0, 0.19f}, 0.065f), Box({0, -0.1f}, {0.055f, 0.17f}, 0.03f)}));
}

engine::Image MakeIconOtherGame() {
  Field pad = Union(
      {Box({0, 0.02f}, {0.42f, 0.19f}, 0.17f), Circle({-0.3f, -0.1f}, 0.18f), Circle({0.3f, -0.1f}, 0.18f)});
  // The direction cross and the two round buttons are holes, so the colour behind the icon shows
  // through them.
  pad = Subtract(pad,
                 Union(Box({-0.24f, 0.0f}, {0.1f, 0.03f}, 0.01f), Box({-0.24f, 0.0f}, {0.03f, 0.1f}, 0.01f)));
  pad = Subtract(pad, Union(Circle({0.2f, 0.06f}, 0.045f), Circle({0.3f, -0.04f}, 0.045f)));
  return Icon(pad);
}

engine::Image MakeIconStar() {
  return Icon(Grow(Star({0, -0.02f}, 0.44f, 0.19f, 5, 90), 0.03f));
}

engine::Image MakeIconImage() {
  const Field frame = Subtract(Box({0, 0}, {0.44f, 0.36f}, 0.05f), Box({0, 0}, {0.36f, 0.28f}, 0.02f));
  const Field inner = Box({0, 0}, {0.36f, 0.28f});
  // The hills' bases lie on the opening's lower edge at -0.28; clipping to the opening keeps the
  // scene from spilling past the frame.
  const Field scene = Intersect(inner, Union({Triangle({-0.36f, -0.28f}, {-0.08f, 0.1f}, {0.16f, -0.28f}),
                                              Triangle({0.0f, -0.28f}, {0.18f, -0.02f}, {0.36f, -0.28f}),
                                              Circle({0.18f, 0.14f}, 0.07f)}));
  return Icon(Union(frame, scene));
}

}  // namespace rg::art
