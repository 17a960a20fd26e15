#pragma once
/// Pointer events of the UI: the data each handler receives and the handler interfaces a
/// component may implement. The EventSystem (EventSystem.h) finds the handlers and calls them.
#include "engine/Math.h"

namespace engine {
class Camera;
class GameObject;
}  // namespace engine

namespace engine::ui {

/// One pointer (a finger, or the left mouse button) as the event system sees it. Valid during the
/// handler call only; the pointers it holds may be null.
struct PointerEventData {
  Vector2 position;                       ///< screen pixels, now
  Vector2 delta;                          ///< movement since the pointer's previous event, pixels
  int pointerId = 0;                      ///< the finger id, or -1 for the left mouse button
  Camera* pressEventCamera = nullptr;     ///< screen-space overlay canvases: always null
  GameObject* pointerPress = nullptr;     ///< the object that took the pointer-down (or the click)
  Vector2 pressPosition;                  ///< where the pointer went down
  GameObject* pointerDrag = nullptr;      ///< the object that takes the drag events
  GameObject* pointerEnter = nullptr;     ///< the raycast target under the pointer at the press or release
  GameObject* rawPointerPress = nullptr;  ///< the raycast target hit at the press
  bool dragging = false;                  ///< a drag has begun (moved past the drag threshold)
  bool eligibleForClick = false;          ///< a release now may still click
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& eventData) = 0;
};

class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& eventData) = 0;
};

class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& eventData) = 0;
};

class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};

class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& eventData) = 0;
};

class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

/// The pointer events an EventTrigger can bind.
enum class EventTriggerType { PointerDown, PointerUp, PointerClick, BeginDrag, Drag, EndDrag };
inline constexpr int kEventTriggerTypeCount = 6;

}  // namespace engine::ui
