#pragma once
/// EventTrigger: binds pointer events of its object to callbacks, in the scene or in code:
///   trigger.Add(EventTriggerType::PointerDown, [gm] { gm->OnPointerDown(); });
///   trigger.Add(EventTriggerType::Drag, [](PointerEventData& e) { ... e.position ... });
/// The object then handles exactly the event types that have callbacks; the other events pass on to
/// the objects above it. Callbacks of one type run in the order they were added.
#include <array>
#include <functional>

#include "engine/Component.h"
#include "engine/ui/CallbackList.h"
#include "engine/ui/PointerEvents.h"

namespace engine::ui {

class EventTrigger : public Component {
 public:
  void Add(EventTriggerType type, std::function<void(PointerEventData&)> callback);
  void Add(EventTriggerType type, std::function<void()> callback);
  /// Whether callbacks are bound to that type.
  bool Handles(EventTriggerType type) const;
  /// Runs the callbacks bound to that type (what the event system calls).
  void Dispatch(EventTriggerType type, PointerEventData& eventData) const;
  /// Removes every callback of that type.
  void Clear(EventTriggerType type);

  void Awake() override;

 private:
  std::array<CallbackList<PointerEventData&>, kEventTriggerTypeCount> entries_;
};

}  // namespace engine::ui
