#pragma once
/// A virtual joystick on a UI image: pointer-down and drag deflect the knob (the image of its first child)
/// toward the pointer, up to a third of the base's size, and publish the deflection in `InputDirection`
/// (length at most 1, z 0); pointer-up recentres it. Works in screen pixels.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/PointerEvents.h"

namespace engine::ui {
class Image;
}

namespace rg {

class VJHandler : public engine::Component,
                  public engine::ui::IPointerDownHandler,
                  public engine::ui::IDragHandler,
                  public engine::ui::IPointerUpHandler {
 public:
  engine::Vector3 InputDirection;

  void Start() override;
  void OnPointerDown(engine::ui::PointerEventData& eventData) override;
  void OnDrag(engine::ui::PointerEventData& eventData) override;
  void OnPointerUp(engine::ui::PointerEventData& eventData) override;

  /// The direction angle of to - from in degrees (x and y only): 0 is right, counter-clockwise positive.
  static float SignedAngle(engine::Vector3 from, engine::Vector3 to);

 private:
  engine::Ref<engine::ui::Image> jsContainer;
  engine::Ref<engine::ui::Image> joystick;
};

}  // namespace rg
