#include "screens/PinToSafeArea.h"

#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/ui/RectTransform.h"

namespace rg {

void PinToSafeArea::Start() {
  parentLayoutRect = gameObject().GetComponentInParent<engine::ui::RectTransform>();
}

void PinToSafeArea::Update() {
  const engine::Rect area = engine::Screen::safeArea();
  if (!(area == lastSafeArea)) ApplySafeArea(area);
}

void PinToSafeArea::ApplySafeArea(engine::Rect area) {
  const float screenWidth = static_cast<float>(engine::Screen::width());
  const float screenHeight = static_cast<float>(engine::Screen::height());
  const float s = parentLayoutRect->rect().width / screenWidth;
  engine::ui::RectTransform& own = *GetComponent<engine::ui::RectTransform>();
  // y counts from the bottom of the screen: the lower edge moves up by y, the upper edge down by the
  // band between the safe area's top and the screen's top.
  own.offsetMin({area.x * s, area.y * s});
  own.offsetMax({-(screenWidth - (area.x + area.width)) * s, -(screenHeight - (area.y + area.height)) * s});
  lastSafeArea = area;
}

}  // namespace rg
