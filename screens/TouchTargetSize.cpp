/*
 * Enlarges a button by one factor k, applied alike to its size and its anchored offset. Start
 * records the references and the button's first size and position, then lays out once. Each later
 * Apply scales those recorded values, not the current ones, so repeated layouts never compound.
 * Update compares the screen and the panel width with what the last Apply stored, and does nothing
 * while they match or a reference is missing.
 */
#include "screens/TouchTargetSize.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace rg {

namespace {

constexpr float kReferenceShort = 1080;  // the portrait reference layout's width
constexpr float kReferenceLong = 1920;   // and its height

}  // namespace

void TouchTargetSize::Start() {
  rect = GetComponent<engine::ui::RectTransform>();
  if (engine::Transform* parent = transform().parent())
    parentRect = parent->gameObject().GetComponent<engine::ui::RectTransform>();
  if (engine::ui::Canvas* own = gameObject().GetComponentInParent<engine::ui::Canvas>())
    canvas = own->rootCanvas();
  baseSize = rect->sizeDelta();
  basePosition = rect->anchoredPosition();
  Apply();
}

void TouchTargetSize::Update() {
  if (!rect || !parentRect || !canvas) return;
  const engine::Vector2 screen{static_cast<float>(engine::Screen::width()),
                               static_cast<float>(engine::Screen::height())};
  if (engine::Screen::version() == screenVersion && screen == screenSize &&
      parentRect->rect().width == parentWidth)
    return;
  Apply();
}

void TouchTargetSize::Apply() {
  if (!rect || !parentRect || !canvas) return;
  screenVersion = engine::Screen::version();
  screenSize = {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
  parentWidth = parentRect->rect().width;
  const engine::Rect safe = engine::Screen::safeArea();
  const float shortSide = std::min(safe.width, safe.height);
  const float longSide = std::max(safe.width, safe.height);
  const float upright = std::min(shortSide / kReferenceShort, longSide / kReferenceLong);
  const float scale = canvas->scaleFactor();
  // On a 1920x1080 safe area upright is 1; with a canvas scale of 0.5625, k is 1 / 0.5625, about
  // 1.78.
  float k = scale > 0 ? upright / scale : 1;
  // Beside the centre strip: the button's far edge from its side of the panel, grown, stays outside it.
  const float reach = std::abs(basePosition.x) + baseSize.x / 2;
  const float room = (parentWidth - clearWidth) / 2;
  // A reach of 0 sets no cap and would divide by zero.
  if (reach > 0) k = std::min(k, room / reach);
  // A panel narrower than clearWidth makes room negative, and this floor then restores the
  // reference size.
  k = std::max(1.0f, std::isfinite(k) ? k : 1.0f);
  rect->sizeDelta(baseSize * k);
  rect->anchoredPosition(basePosition * k);
}

}  // namespace rg
