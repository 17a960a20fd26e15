#pragma once
/// Fits its own layout rectangle to the platform's safe area by its edge offsets, checked every frame
/// and applied when the safe area differs from the one applied last (the first frame always applies,
/// unless the safe area is all zero).
///
/// With s = the width of its rectangle over the screen width in pixels (canvas units per pixel for a
/// rectangle as wide as the screen), the safe area (x, y, w, h) and the screen size (Ws, Hs):
///   offsetMin = ( x × s,  y × s )                offsetMax = ( −(Ws − (x + w)) × s,  −(Hs − (y + h)) × s )
/// Vertical convention: our platform measures the safe area's y from the BOTTOM of the screen (as
/// engine::Screen and the SafeArea fitter do), so the lower edge is inset by y and the upper edge by the
/// band above the safe area. Meant for a rectangle that stretches over a parent filling the canvas.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine::ui {
class RectTransform;
}

namespace rg {

class PinToSafeArea : public engine::Component {
 public:
  void Start() override;
  void Update() override;

 private:
  void ApplySafeArea(engine::Rect area);

  engine::Rect lastSafeArea{0, 0, 0, 0};
  engine::Ref<engine::ui::RectTransform> parentLayoutRect;  ///< the nearest rectangle, its own first
};

}  // namespace rg
