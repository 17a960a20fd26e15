#pragma once
/// Fits its own layout rectangle to the platform's safe area (engine::Screen::safeArea(): pixels, the
/// lower-left corner measured from the lower-left of the screen) by its anchors: with the safe area
/// (x, y, w, h) and the canvas's size in pixels (W, H), the anchors become (x/W, y/H) and
/// ((x+w)/W, (y+h)/H) and both offsets 0. Inside a parent that fills the canvas, the rectangle then
/// covers exactly the safe area.
///
/// It fits on its first frame and again whenever its rectangle's dimensions change (a rotation, a
/// resize) or the screen's safe area was set again without one (a phone turned from one side to the
/// other), and then only if the safe area differs from the one it applied last. No canvas above it:
/// it does nothing. Do not put it on a root canvas's own object, whose rectangle the canvas drives.
#include <cstdint>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {
class Canvas;
}

namespace rg {

class SafeArea : public engine::Component, public engine::ui::IRectTransformDimensionsChange {
 public:
  void Start() override;
  void Update() override;
  void OnRectTransformDimensionsChange() override;

 private:
  /// Applies the platform's safe area if it is new and a canvas was found.
  void Refresh();
  void ApplySafeArea(engine::Rect area);

  engine::Ref<engine::ui::RectTransform> safeAreaRect;
  engine::Ref<engine::ui::Canvas> canvas;
  engine::Rect lastSafeArea{0, 0, 0, 0};
  std::uint64_t screenVersion = 0;  ///< the screen's version when it last looked
};

}  // namespace rg
