/*
 * Keeps one callback list per event type, indexed by the enum's value, and runs the matching list
 * on dispatch.
 */
#include "engine/ui/EventTrigger.h"

#include <utility>

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

namespace {
std::size_t Index(EventTriggerType type) {
  return static_cast<std::size_t>(type);
}
}  // namespace

void EventTrigger::Awake() {
  RequireRectTransform(gameObject());
}

void EventTrigger::Add(EventTriggerType type, std::function<void(PointerEventData&)> callback) {
  entries_[Index(type)].AddPersistentListener(std::move(callback));
}

void EventTrigger::Add(EventTriggerType type, std::function<void()> callback) {
  // Wrapped in the lambda below, an empty function would look like a real callback and throw
  // std::bad_function_call when the event arrives, so it is dropped here.
  if (!callback) return;
  entries_[Index(type)].AddPersistentListener([cb = std::move(callback)](PointerEventData&) { cb(); });
}

bool EventTrigger::Handles(EventTriggerType type) const {
  return entries_[Index(type)].persistentCount() > 0;
}

void EventTrigger::Dispatch(EventTriggerType type, PointerEventData& eventData) const {
  entries_[Index(type)].Invoke(eventData);
}

void EventTrigger::Clear(EventTriggerType type) {
  entries_[Index(type)] = {};
}

}  // namespace engine::ui
