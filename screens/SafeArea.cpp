/*
 * Update and the dimensions callback both lead to Refresh, which passes a new safe area on to
 * ApplySafeArea to become anchors.
 */
#include "screens/SafeArea.h"

#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"

namespace rg {

void SafeArea::Start() {
  safeAreaRect = GetComponent<engine::ui::RectTransform>();
  canvas = gameObject().GetComponentInParent<engine::ui::Canvas>();
  Refresh();
}

void SafeArea::Update() {
  if (engine::Screen::version() != screenVersion) Refresh();
}

void SafeArea::OnRectTransformDimensionsChange() {
  Refresh();  // before the first frame no canvas is known yet, so nothing happens
}

void SafeArea::Refresh() {
  screenVersion = engine::Screen::version();
  const engine::Rect area = engine::Screen::safeArea();
  // Without a canvas the area is not recorded as applied, so a later call can still fit it.
  if (area == lastSafeArea || !canvas) return;
  lastSafeArea = area;
  ApplySafeArea(area);
}

void SafeArea::ApplySafeArea(engine::Rect area) {
  const engine::Rect pixels = canvas->pixelRect();
  const float w = pixels.width;
  const float h = pixels.height;
  // On a 1000 by 2000 canvas, the area (0, 100, 1000, 1800) gives anchors (0, 0.05) and (1, 0.95).
  safeAreaRect->anchorMin({area.x / w, area.y / h});
  safeAreaRect->anchorMax({(area.x + area.width) / w, (area.y + area.height) / h});
  safeAreaRect->offsetMin({0, 0});
  safeAreaRect->offsetMax({0, 0});
}

}  // namespace rg
