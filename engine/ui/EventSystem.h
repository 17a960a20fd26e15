#pragma once
/// The UI's event system: turns the frame's pointers into pointer events on UI objects.
///
/// InstallUI(runtime) installs the input module (if missing) and then the EventSystem, so that the
/// EventSystem's input phase runs after the input module has applied the frame's events. Each frame,
/// in the input phase:
///  1. Layout: what was marked changed since the last frame is laid out (RectTransform.h); every root
///     canvas and everything below it after a change of the screen's size or safe area, a re-parenting
///     or a change of the roots.
///  2. Pointers: each touch where touch is supported, else the left mouse button (pointerId -1).
///     - Down: the topmost raycast target under the pointer is found (root canvases by sortingOrder,
///       highest first, then the later-created; inside a canvas the later object in the hierarchy,
///       which is drawn later). From that object up its parents, the first object with a pointer-down
///       handler (IPointerDownHandler, an EventTrigger PointerDown entry, a Button) receives
///       OnPointerDown and becomes the pressed object; with none, the first with a click handler
///       becomes the pressed object. The first object with a drag handler becomes the drag object.
///     - Move: once the pointer is pixelDragThreshold pixels from where it went down, the drag object
///       receives OnBeginDrag, then OnDrag in every frame in which the pointer moves. If the drag object
///       is not the pressed object, the pressed object receives OnPointerUp then and takes no click.
///     - Up: the pressed object receives OnPointerUp; it receives OnPointerClick if the first click
///       handler above the raycast target now under the pointer is that same object; then the drag
///       object receives OnEndDrag if a drag had begun. A canceled touch clicks nothing.
///  A handler runs only on an active and enabled component, and only after its Start: a component
///  pressed in its first frame, before the update phase, is started first (Runtime::StartIfDue). A
///  frame's events are handled in order, a touch that began and ended in one frame gets its down and
///  its up.
/// Raycasts use the objects' placement as laid out in step 1 and by RectTransform setters since.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/Runtime.h"
#include "engine/ui/PointerEvents.h"

namespace engine::ui {

class Canvas;
class Graphic;
class RectTransform;

class EventSystem : public Module {
 public:
  explicit EventSystem(InputModule& input);

  /// The event system of the current runtime, or nullptr.
  static EventSystem* current();

  void OnInput() override;
  void OnSceneLoaded() override;

  /// Pixels a pointer must travel from its press before a drag begins (default 10).
  int pixelDragThreshold() const { return dragThreshold_; }
  void pixelDragThreshold(int pixels) { dragThreshold_ = pixels < 0 ? 0 : pixels; }

  /// The topmost raycast-target graphic under the screen point, or nullptr.
  Graphic* Raycast(Vector2 screenPoint);
  /// Whether a pointer (any, for -2) was over a raycast target at its last event.
  bool IsPointerOverGameObject(int pointerId = -2) const;
  /// Lays out every root canvas now.
  void UpdateLayout();
  /// The input phase's pass: everything when the screen, the hierarchy or the root canvases changed,
  /// else only what was marked (MarkLayout) since the last pass.
  void UpdateChangedLayout();
  /// Lays out `rect` and what is below it at the next pass (RectTransform::MarkLayoutChanged).
  void MarkLayout(RectTransform& rect);

  // Bookkeeping, called by canvases and graphics.
  void RegisterCanvas(Canvas& canvas);
  void UnregisterCanvas(Canvas& canvas);
  void MarkGraphicsDirty() { graphicsDirty_ = true; }

 private:
  struct Pointer {
    int id = 0;
    bool down = false;
    bool seen = false;  // reported this frame
    bool overTarget = false;
    Vector2 last;
    Ref<GameObject> press, drag;
    PointerEventData data;
  };

  Pointer& PointerFor(int id);
  void Press(Pointer& p, Vector2 position);
  void Move(Pointer& p, Vector2 position);
  void Release(Pointer& p, Vector2 position, bool allowClick);
  GameObject* HitObject(Pointer& p, Vector2 position);
  void Refresh(Pointer& p);
  void ProcessTouches();
  void ProcessMouse();
  void RebuildGraphics();
  bool GraphicsOutdated() const;
  void CollectRootCanvases();

  InputModule& input_;
  int dragThreshold_ = 10;
  std::vector<Pointer> pointers_;
  std::vector<Canvas*> canvases_;   // enabled canvases (root or not)
  std::vector<Canvas*> roots_;      // root canvases, drawn first to last
  std::vector<Graphic*> graphics_;  // drawn first to last
  bool graphicsDirty_ = true;
  std::uint64_t graphicsHierarchy_ = 0;  // the hierarchy graphics_ was built from
  // What the last full layout saw, and what was marked since.
  std::vector<Canvas*> laidRoots_;
  std::uint64_t laidScreen_ = ~std::uint64_t{0};  // the screen's version (size and safe area) laid out for
  std::uint64_t laidHierarchy_ = ~std::uint64_t{0};
  std::vector<Ref<RectTransform>> marked_;
};

/// Installs input (first) and the event system in the runtime; returns the event system. Idempotent.
EventSystem& InstallUI(Runtime& runtime);

/// Creates an object with a RectTransform (at anchoredPosition 0) under `parent`.
GameObject& CreateUiObject(std::string name, Transform* parent = nullptr);

/// The first active object of that name with a RectTransform in the current runtime (with
/// includeInactive, inactive ones count too, after every active one); nullptr if none.
GameObject* FindUiObject(std::string_view name, bool includeInactive = false);

/// The centre of the object's rectangle in screen pixels (its position for an object without one).
Vector2 ScreenCenterOf(GameObject& object);

/// The active, enabled graphics of the runtime's root canvases in drawing order (first drawn first).
void CollectGraphicsInDrawOrder(Runtime& runtime, std::vector<Graphic*>& out);
/// The same with the caller's list of root canvases as scratch: with both vectors kept from frame to
/// frame, nothing is allocated.
void CollectGraphicsInDrawOrder(Runtime& runtime, std::vector<Graphic*>& out, std::vector<Canvas*>& roots);

}  // namespace engine::ui
