// The UI layer of SdlRenderer: images and labels of the root canvases, in the event system's drawing
// order, each tinted by the button that targets it (pressed darker, disabled greyed and faded).
#include <algorithm>
#include <cmath>
#include <optional>

#include "backends/sdl/SdlRenderer.h"
#include "backends/sdl/UiFill.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Navigation.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace backends::sdl {

using engine::Color;
using engine::Vector2;
using engine::Vector3;
namespace ui = engine::ui;

namespace {

Color Multiply(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

/// The point at (u, v) of the parallelogram of `c` (lower-left, upper-left, upper-right, lower-right).
Vector3 At(const Vector3 c[4], float u, float v) {
  return c[0] + (c[3] - c[0]) * u + (c[1] - c[0]) * v;
}

TextAlign Horizontal(ui::TextAnchor a) {
  switch (a) {
    case ui::TextAnchor::UpperCenter:
    case ui::TextAnchor::MiddleCenter:
    case ui::TextAnchor::LowerCenter:
      return TextAlign::Center;
    case ui::TextAnchor::UpperRight:
    case ui::TextAnchor::MiddleRight:
    case ui::TextAnchor::LowerRight:
      return TextAlign::Right;
    default:
      return TextAlign::Left;
  }
}

/// 0 upper, 1 middle, 2 lower.
int Vertical(ui::TextAnchor a) {
  return static_cast<int>(a) / 3;
}

}  // namespace

void SdlRenderer::DrawUi(engine::Runtime& runtime) {
  ui::CollectGraphicsInDrawOrder(runtime, graphics_, canvases_);
  if (graphics_.empty()) return;

  // The tints of the buttons of active objects; a later button on the same graphic wins.
  tints_.clear();
  for (const auto& go : runtime.Objects()) {
    if (go->destroyPending() || !go->activeInHierarchy()) continue;
    for (const auto& c : go->components())
      if (auto* button = dynamic_cast<ui::Button*>(c.get()); button && button->enabled())
        if (ui::Graphic* target = button->targetGraphic()) tints_.emplace_back(target, button->tint());
  }

  for (ui::Graphic* g : graphics_) {
    Color color = g->color();
    for (auto it = tints_.rbegin(); it != tints_.rend(); ++it)
      if (it->first == g) {
        color = Multiply(color, it->second);
        break;
      }
    drawn_.push_back(g->gameObject().name());
    if (color.a <= 0) continue;
    if (auto* image = dynamic_cast<ui::Image*>(g))
      DrawImage(*image, color);
    else if (auto* text = dynamic_cast<ui::Text*>(g))
      DrawText(*text, color);
  }
  DrawFocus(runtime);
}

void SdlRenderer::DrawFocus(engine::Runtime& runtime) {
  ui::FocusRing ring;
  ui::Navigation* nav = runtime.GetModule<ui::Navigation>();
  if (!nav || !nav->Ring(ring)) return;
  drawn_.push_back("focusRing");
  // Four bars along the inside of the outer rectangle.
  const engine::Rect o = ring.outer;
  const float t = std::min({ring.thickness, o.width / 2, o.height / 2});
  const engine::Rect bars[4] = {{o.x, o.y, o.width, t},
                                {o.x, o.yMax() - t, o.width, t},
                                {o.x, o.y + t, t, o.height - 2 * t},
                                {o.xMax() - t, o.y + t, t, o.height - 2 * t}};
  for (const engine::Rect& b : bars) {
    const Vector3 corners[4] = {
        {b.xMin(), b.yMin(), 0}, {b.xMin(), b.yMax(), 0}, {b.xMax(), b.yMax(), 0}, {b.xMax(), b.yMin(), 0}};
    DrawRect(White(), corners, {0, 0, 1, 1}, ring.color, false);
  }
}

void SdlRenderer::DrawImage(ui::Image& image, Color color) {
  Vector3 corners[4];
  image.rectTransform().GetWorldCorners(corners);

  PictureTexture* picture = image.sprite().empty() ? nullptr : Picture(image.sprite());
  const int pw = picture ? picture->width : 0, ph = picture ? picture->height : 0;

  if (picture && image.preserveAspect() && pw > 0 && ph > 0) {
    // Shrink the drawn area to the picture's aspect, centred in the rectangle.
    const float rw = (corners[3] - corners[0]).magnitude(), rh = (corners[1] - corners[0]).magnitude();
    if (rw > 0 && rh > 0) {
      const float rectAspect = rw / rh, pictureAspect = static_cast<float>(pw) / static_cast<float>(ph);
      float fu = 1, fv = 1;
      if (rectAspect > pictureAspect)
        fu = pictureAspect / rectAspect;
      else
        fv = rectAspect / pictureAspect;
      const float u0 = (1 - fu) / 2, v0 = (1 - fv) / 2;
      const Vector3 fitted[4] = {At(corners, u0, v0), At(corners, u0, v0 + fv), At(corners, u0 + fu, v0 + fv),
                                 At(corners, u0 + fu, v0)};
      for (int i = 0; i < 4; ++i) corners[i] = fitted[i];
    }
  }

  const bool filled = image.type() == ui::Image::Type::Filled;
  const auto part = filled ? FillRectangle(image.fillMethod(), image.fillOrigin(), image.fillAmount())
                           : std::optional<engine::Rect>{};
  // A fill that shows the whole picture (a settings panel once open) is the picture: drawn as any other
  // image, from its layer when it is large.
  if (!filled || image.fillAmount() >= 1 || (part && *part == engine::Rect{0, 0, 1, 1})) {
    DrawRect(picture ? nullptr : White(), corners, {0, 0, 1, 1}, color, false, picture);
    return;
  }
  // Part of a picture is never a layer: drawn from the picture's pixels.
  SDL_Texture* texture = picture ? Pixels(*picture) : White();
  if (part) {
    DrawRect(texture, corners, *part, color, false);
  } else {
    FillTriangles(image.fillMethod(), image.fillOrigin(), image.fillClockwise(), image.fillAmount(), fill_);
    DrawInQuad(texture, corners, fill_.data(), fill_.size(), color, false);
  }
}

void SdlRenderer::DrawText(ui::Text& text, Color color) {
  if (text.text().empty()) return;
  ui::RectTransform& rect = text.rectTransform();
  rect.UpdateLayout();
  const engine::Transform& t = text.transform();
  const Vector3 scale = t.lossyScale();
  const float sx = std::fabs(scale.x), sy = std::fabs(scale.y);
  if (sx < 1e-6f || sy < 1e-6f) return;

  // The canvas scale is part of the object's scale, so fontSize (canvas units) becomes pixels here.
  const int pixelSize =
      static_cast<int>(std::lround(static_cast<float>(text.fontSize()) * sy * screenToOutputY_));
  if (pixelSize < 1) return;
  const engine::Rect r = rect.rect();
  const int wrap = static_cast<int>(std::floor(r.width * sx * screenToOutputX_));
  const ui::TextAnchor anchor = text.alignment();
  const Vector3 along = t.TransformDirection({1, 0, 0});
  const bool upright = std::fabs(along.y) < 1e-6f && along.x > 0 && scale.x > 0 && scale.y > 0;
  const TextTexture label =
      text_->Get(text.text(), pixelSize, wrap > 0 ? wrap : 0, Horizontal(anchor), upright);
  if (!label.texture) return;

  // The label's size in the rectangle's own units, placed by the alignment; the texture holds the
  // columns with glyphs, `left` pixels in.
  const float full = static_cast<float>(label.fullWidth) / (sx * screenToOutputX_);
  const float h = static_cast<float>(label.height) / (sy * screenToOutputY_);
  float x0 = r.xMin();
  if (Horizontal(anchor) == TextAlign::Center) x0 = r.center().x - full / 2;
  if (Horizontal(anchor) == TextAlign::Right) x0 = r.xMax() - full;
  x0 += static_cast<float>(label.left) / (sx * screenToOutputX_);
  const float w = static_cast<float>(label.width) / (sx * screenToOutputX_);
  float top = r.yMax();
  if (Vertical(anchor) == 1) top = r.center().y + h / 2;
  if (Vertical(anchor) == 2) top = r.yMin() + h;

  Vector3 corners[4] = {t.TransformPoint({x0, top - h, 0}), t.TransformPoint({x0, top, 0}),
                        t.TransformPoint({x0 + w, top, 0}), t.TransformPoint({x0 + w, top - h, 0})};
  // An upright label lands on whole output pixels, so its glyphs stay sharp.
  if (std::fabs(corners[1].x - corners[0].x) < 1e-3f) {
    const SDL_FPoint ul = ToOutput(corners[1]);
    const float dx = (std::round(ul.x) - ul.x) / screenToOutputX_;
    const float dy = -(std::round(ul.y) - ul.y) / screenToOutputY_;
    for (Vector3& c : corners) c = c + Vector3{dx, dy, 0};
  }
  DrawRect(label.texture, corners, {0, 0, 1, 1}, color, false);
}

}  // namespace backends::sdl
