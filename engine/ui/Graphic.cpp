/*
 * Ties a graphic to its rectangle and tells the event system when a graphic is enabled or
 * disabled.
 */
#include "engine/ui/Graphic.h"

#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine::ui {

void Graphic::Awake() {
  rectTransform();
}

RectTransform& Graphic::rectTransform() {
  // Looked up on first use and then kept, so a call made before Awake also gets a rectangle.
  if (!rect_) rect_ = &RequireRectTransform(gameObject());
  return *rect_;
}

Canvas* Graphic::canvas() const {
  for (Transform* t = &transform(); t; t = t->parent())
    if (Canvas* c = t->gameObject().GetComponent<Canvas>()) return c;
  return nullptr;
}

bool Graphic::Raycast(Vector2 screenPoint) {
  return raycastTarget_ && isActiveAndEnabled() && rectTransform().ContainsScreenPoint(screenPoint);
}

void Graphic::OnEnable() {
  // With no event system there is nothing to mark: a new one starts with its graphics dirty.
  if (EventSystem* es = gameObject().runtime().GetModule<EventSystem>()) es->MarkGraphicsDirty();
}

void Graphic::OnDisable() {
  if (EventSystem* es = gameObject().runtime().GetModule<EventSystem>()) es->MarkGraphicsDirty();
}

void Text::text(std::string value) {
  // Assigning an unchanged string every frame marks no layout.
  if (value == text_) return;
  text_ = std::move(value);
  rectTransform().MarkLayoutChanged();
}

}  // namespace engine::ui
