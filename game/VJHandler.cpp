/*
 * Pointer events become a direction vector and a matching knob offset. Start caches both images,
 * so it must run before the first event. A press takes the same path as a drag, and a release
 * zeroes vector and knob together.
 */
#include "game/VJHandler.h"

#include <cstdio>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace rg {

namespace {
constexpr float kKnobTravel = 3.0f;  // the knob moves a third of the base's size each way

std::string FloatText(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  return buf;
}
}  // namespace

float VJHandler::SignedAngle(engine::Vector3 from, engine::Vector3 to) {
  const engine::Vector3 d = to - from;
  return engine::Mathf::Atan2(d.y, d.x) * engine::Mathf::Rad2Deg;
}

void VJHandler::Start() {
  jsContainer = GetComponent<engine::ui::Image>();
  joystick = transform().GetChild(0)->gameObject().GetComponent<engine::ui::Image>();
  InputDirection = engine::Vector3::zero();
}

void VJHandler::OnPointerDown(engine::ui::PointerEventData& eventData) {
  OnDrag(eventData);
}

void VJHandler::OnDrag(engine::ui::PointerEventData& eventData) {
  // Logged before the knob moves, so the angle describes the deflection left by the previous
  // event.
  engine::Debug::Log("Angle " + FloatText(SignedAngle(jsContainer->transform().position(),
                                                      joystick->transform().position())),
                     this);
  engine::ui::RectTransform& base = engine::ui::RequireRectTransform(jsContainer->gameObject());
  engine::Vector2 pos{};
  engine::ui::RectTransformUtility::ScreenPointToLocalPointInRectangle(base, eventData.position,
                                                                       eventData.pressEventCamera, pos);
  const engine::Rect r = base.rect();
  pos.x /= r.width;
  pos.y /= r.height;
  // Spans -1..1 across the base when its pivot sits on a corner.
  const engine::Vector2 pivot = base.pivot();
  // With pivot x at 1, local x runs from -width to 0, so a quarter width left of the right edge
  // gives 2 * -0.25 + 1 = 0.5. With pivot x at 0 the same point gives 2 * 0.75 - 1 = 0.5.
  InputDirection = {2 * pos.x + (pivot.x == 1 ? 1.0f : -1.0f), 2 * pos.y + (pivot.y == 1 ? 1.0f : -1.0f), 0};
  // Only longer vectors are scaled: (0.3, 0.4) keeps its length 0.5, while (1, 1) becomes about
  // (0.71, 0.71).
  if (InputDirection.magnitude() > 1) InputDirection = InputDirection.normalized();
  engine::ui::RequireRectTransform(joystick->gameObject())
      .anchoredPosition(
          {InputDirection.x * r.width / kKnobTravel, InputDirection.y * r.height / kKnobTravel});
}

void VJHandler::OnPointerUp(engine::ui::PointerEventData& /*eventData*/) {
  InputDirection = engine::Vector3::zero();
  engine::ui::RequireRectTransform(joystick->gameObject()).anchoredPosition({0, 0});
}

}  // namespace rg
