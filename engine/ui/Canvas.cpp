/*
 * Derives a UI layer's scale from the screen and keeps the canvas known to the event system while
 * it is enabled. The setters that affect the scale blank the cached screen size and lay the
 * subtree out again, so the next scaleFactor() computes afresh. Layout goes through
 * rectTransform(), which links the rectangle back to its canvas on first use. Without an event
 * system the canvas still lays out, only unregistered.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

void Canvas::Awake() {
  rectTransform();
}

RectTransform& Canvas::rectTransform() {
  if (!rect_) {
    rect_ = &RequireRectTransform(gameObject());
    rect_->canvas_ = this;
  }
  return *rect_;
}

void Canvas::OnEnable() {
  if (EventSystem* es = gameObject().runtime().GetModule<EventSystem>()) es->RegisterCanvas(*this);
  Relayout();
}

void Canvas::OnDisable() {
  if (EventSystem* es = gameObject().runtime().GetModule<EventSystem>()) es->UnregisterCanvas(*this);
}

void Canvas::Relayout() {
  if (!gameObject().Alive()) return;
  rectTransform().ForceUpdateRectTransforms();
}

void Canvas::sortingOrder(int value) {
  sortingOrder_ = value;
  if (EventSystem* es = gameObject().runtime().GetModule<EventSystem>()) es->MarkGraphicsDirty();
}

void Canvas::referenceResolution(Vector2 value) {
  if (value.x < 1 || value.y < 1) return;
  referenceResolution_ = value;
  // Neither the screen's size nor its version has changed here, so without this reset
  // scaleFactor() would return the old scale.
  cachedScreen_ = {};
  Relayout();
}

void Canvas::matchWidthOrHeight(float value) {
  // NaN is caught first because it would pass through the exponent into the scale.
  match_ = std::isnan(value) ? 0.0f : Mathf::Clamp01(value);
  cachedScreen_ = {};
  Relayout();
}

void Canvas::scaleMode(ScaleMode value) {
  mode_ = value;
  cachedScreen_ = {};
  Relayout();
}

Vector2 Canvas::ScreenSize() const {
  const ScreenModule& screen = ScreenModule::Of(&gameObject().runtime());
  return {static_cast<float>(screen.width()), static_cast<float>(screen.height())};
}

float Canvas::scaleFactor() const {
  const ScreenModule& module = ScreenModule::Of(&gameObject().runtime());
  const Vector2 screen{static_cast<float>(module.width()), static_cast<float>(module.height())};
  if (!(screen == cachedScreen_) || module.version() != cachedVersion_) {
    if (mode_ == ScaleMode::FitSafeArea) {
      const Rect safe = module.safeArea();
      // A 1920x1080 safe area with the 1080x1920 reference gives min(1.78, 0.5625) = 0.5625.
      cachedScale_ = std::min(safe.width / referenceResolution_.x, safe.height / referenceResolution_.y);
      if (!(cachedScale_ > 0))  // no safe area at all: the whole screen
        cachedScale_ = std::min(screen.x / referenceResolution_.x, screen.y / referenceResolution_.y);
    } else {
      // A 2160x1920 screen with the default reference gives logW = 1 and logH = 0; with match_ 0.5
      // the scale is 2^0.5, about 1.41.
      const float logW = std::log2(screen.x / referenceResolution_.x);
      const float logH = std::log2(screen.y / referenceResolution_.y);
      cachedScale_ = std::exp2(logW + (logH - logW) * match_);
    }
    cachedScreen_ = screen;
    cachedVersion_ = module.version();
  }
  return cachedScale_;
}

Vector2 Canvas::size() const {
  // This call must come first: it refreshes cachedScreen_, which the division reads.
  const float s = scaleFactor();
  return cachedScreen_ / s;
}

Rect Canvas::pixelRect() const {
  const Vector2 screen = ScreenSize();
  return {0, 0, screen.x, screen.y};
}

bool Canvas::isRootCanvas() const {
  for (Transform* t = transform().parent(); t; t = t->parent())
    if (t->gameObject().GetComponent<Canvas>()) return false;
  return true;
}

Canvas* Canvas::rootCanvas() {
  Canvas* root = this;
  for (Transform* t = transform().parent(); t; t = t->parent())
    if (Canvas* c = t->gameObject().GetComponent<Canvas>()) root = c;
  return root;
}

}  // namespace engine::ui
