/*
 * Keeps a button's pressed state from pointer events and derives its tint from it, with disabled
 * taking precedence over pressed. Pointer clicks pass through Click, where the state checks sit.
 * Enabling and disabling keep the Navigation registration in step.
 */
#include "engine/ui/Button.h"

#include "engine/GameObject.h"
#include "engine/ui/Navigation.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

void Button::Awake() {
  RequireRectTransform(gameObject());
}

void Button::OnEnable() {
  if (Navigation* nav = Navigation::current()) nav->Register(*this);
}

void Button::OnDisable() {
  // Execute skips disabled components, so a button disabled mid-press would miss its pointer-up
  // and stay pressed.
  pressed_ = false;
  if (Navigation* nav = Navigation::current()) nav->Unregister(*this);
}

void Button::interactable(bool value) {
  interactable_ = value;
  if (!value) pressed_ = false;
}

Graphic* Button::targetGraphic() const {
  if (Graphic* g = targetGraphic_.Get()) return g;
  return GetComponent<Graphic>();
}

Color Button::tint() const {
  if (!interactable_) return colors_.disabledColor;
  return pressed_ ? colors_.pressedColor : colors_.normalColor;
}

void Button::OnPointerDown(PointerEventData& /*eventData*/) {
  if (interactable_) pressed_ = true;
}

void Button::OnPointerUp(PointerEventData& /*eventData*/) {
  pressed_ = false;
}

void Button::OnPointerClick(PointerEventData& /*eventData*/) {
  Click();
}

void Button::Click() {
  if (!isActiveAndEnabled() || !interactable_) return;
  onClick_.Invoke();
}

}  // namespace engine::ui
