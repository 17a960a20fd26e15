// Pointer events for the UI.
//
// Design note: the raycast walks a list of the enabled graphics of the root canvases in drawing
// order, from the end. The list is rebuilt only when it may have changed: a graphic or canvas was
// enabled or disabled (which activation, deactivation and destruction do), a canvas's sorting order
// changed, or the hierarchy changed (re-parenting, sibling moves). Per pointer the
// state is kept in a reused PointerEventData, and the pressed and drag objects in Refs, so that a
// handler that destroys them leaves nothing dangling. Dispatch allocates nothing.
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Navigation.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

namespace {

bool Implements(Component* c, EventTriggerType type) {
  switch (type) {
    case EventTriggerType::PointerDown:
      return dynamic_cast<IPointerDownHandler*>(c) != nullptr;
    case EventTriggerType::PointerUp:
      return dynamic_cast<IPointerUpHandler*>(c) != nullptr;
    case EventTriggerType::PointerClick:
      return dynamic_cast<IPointerClickHandler*>(c) != nullptr;
    case EventTriggerType::BeginDrag:
      return dynamic_cast<IBeginDragHandler*>(c) != nullptr;
    case EventTriggerType::Drag:
      return dynamic_cast<IDragHandler*>(c) != nullptr;
    case EventTriggerType::EndDrag:
      return dynamic_cast<IEndDragHandler*>(c) != nullptr;
  }
  return false;
}

// Disabled components and inactive objects do not count, so FindHandler climbs past them to a
// parent that can take the event.
bool HasHandler(const GameObject& go, EventTriggerType type) {
  if (go.destroyPending() || !go.activeInHierarchy()) return false;
  for (const auto& owned : go.components()) {
    Component* c = owned.get();
    if (!c->enabled()) continue;
    if (Implements(c, type)) return true;
    if (auto* trigger = dynamic_cast<EventTrigger*>(c); trigger && trigger->Handles(type)) return true;
  }
  return false;
}

/// The first object from `start` up its parents that handles the event type.
GameObject* FindHandler(GameObject* start, EventTriggerType type) {
  for (Transform* t = start ? &start->transform() : nullptr; t; t = t->parent())
    if (HasHandler(t->gameObject(), type)) return &t->gameObject();
  return nullptr;
}

/// Sends the event to every active, enabled handler on the object, each after its Start: an event in
/// the input phase of a handler's first frame comes before the frame's update phase would start it.
void Execute(GameObject& go, EventTriggerType type, PointerEventData& data) {
  const auto& components = go.components();
  for (std::size_t i = 0; i < components.size(); ++i) {  // handlers may add components
    Component* c = components[i].get();
    // Checked again for each component, because an earlier handler on this object may have
    // destroyed, deactivated or disabled what follows.
    if (go.destroyPending() || !c->isActiveAndEnabled()) continue;
    go.runtime().StartIfDue(*c);
    if (go.destroyPending() || !c->isActiveAndEnabled()) continue;  // its Start may have let it go
    switch (type) {
      case EventTriggerType::PointerDown:
        if (auto* h = dynamic_cast<IPointerDownHandler*>(c)) h->OnPointerDown(data);
        break;
      case EventTriggerType::PointerUp:
        if (auto* h = dynamic_cast<IPointerUpHandler*>(c)) h->OnPointerUp(data);
        break;
      case EventTriggerType::PointerClick:
        if (auto* h = dynamic_cast<IPointerClickHandler*>(c)) h->OnPointerClick(data);
        break;
      case EventTriggerType::BeginDrag:
        if (auto* h = dynamic_cast<IBeginDragHandler*>(c)) h->OnBeginDrag(data);
        break;
      case EventTriggerType::Drag:
        if (auto* h = dynamic_cast<IDragHandler*>(c)) h->OnDrag(data);
        break;
      case EventTriggerType::EndDrag:
        if (auto* h = dynamic_cast<IEndDragHandler*>(c)) h->OnEndDrag(data);
        break;
    }
    // Runs after the interface call and for each event type; Dispatch is given the type to choose
    // its entries.
    if (auto* trigger = dynamic_cast<EventTrigger*>(c)) trigger->Dispatch(type, data);
  }
}

// Appends a parent's graphics before its children's, and siblings in order, so a later entry is
// drawn on top. An inactive or dying object cuts off its whole subtree. Canvases further down are
// walked like other objects, so their sortingOrder has no effect here.
void WalkCanvas(const Transform& t, std::vector<Graphic*>& out) {
  const GameObject& go = t.gameObject();
  if (!go.activeInHierarchy() || go.destroyPending()) return;
  for (const auto& owned : go.components())
    if (auto* g = dynamic_cast<Graphic*>(owned.get()); g && g->enabled()) out.push_back(g);
  for (const Transform* child : t.children()) WalkCanvas(*child, out);
}

void SortRoots(std::vector<Canvas*>& roots) {
  std::sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
    // std::sort does not keep the order of equals, so the instance id settles ties and keeps the
    // result the same from call to call.
    if (a->sortingOrder() != b->sortingOrder()) return a->sortingOrder() < b->sortingOrder();
    return a->gameObject().InstanceId() < b->gameObject().InstanceId();
  });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Set-up

EventSystem::EventSystem(InputModule& input) : input_(input) {}

EventSystem* EventSystem::current() {
  Runtime* rt = Runtime::CurrentOrNull();
  return rt ? rt->GetModule<EventSystem>() : nullptr;
}

void EventSystem::RegisterCanvas(Canvas& canvas) {
  // A canvas can arrive twice, from its own OnEnable and from InstallUI, and must be listed once.
  if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end()) canvases_.push_back(&canvas);
  graphicsDirty_ = true;
}

void EventSystem::UnregisterCanvas(Canvas& canvas) {
  canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), &canvas), canvases_.end());
  graphicsDirty_ = true;
}

// Whether a canvas is a root is worked out at each call, since re-parenting can change it without
// the canvas being registered again.
void EventSystem::CollectRootCanvases() {
  roots_.clear();
  for (Canvas* c : canvases_)
    if (c->isActiveAndEnabled() && !c->gameObject().destroyPending() && c->isRootCanvas())
      roots_.push_back(c);
  SortRoots(roots_);
}

void EventSystem::RebuildGraphics() {
  CollectRootCanvases();
  graphics_.clear();
  for (Canvas* root : roots_) WalkCanvas(root->transform(), graphics_);
  graphicsDirty_ = false;
  // Remembering the version lets GraphicsOutdated notice re-parenting and sibling moves, which do
  // not set graphicsDirty_.
  graphicsHierarchy_ = Runtime::Current().HierarchyVersion();
}

bool EventSystem::GraphicsOutdated() const {
  return graphicsDirty_ || graphicsHierarchy_ != Runtime::Current().HierarchyVersion();
}

void EventSystem::UpdateLayout() {
  CollectRootCanvases();
  // The old marks are dropped before the layout runs, as the full pass covers them. A mark made by
  // a handler during the pass is therefore kept for the next one.
  for (auto& r : marked_)
    if (RectTransform* rt = r.Get()) rt->layoutMarked_ = false;
  marked_.clear();
  for (std::size_t i = 0; i < roots_.size(); ++i) roots_[i]->rectTransform().SyncSubtree(true);
  const ScreenModule& screen = ScreenModule::Of(Runtime::CurrentOrNull());
  laidScreen_ = screen.version();
  laidHierarchy_ = Runtime::Current().HierarchyVersion();
  laidRoots_ = roots_;
}

void EventSystem::UpdateChangedLayout() {
  CollectRootCanvases();
  const ScreenModule& screen = ScreenModule::Of(Runtime::CurrentOrNull());
  // The roots are compared as an ordered list, so a changed sortingOrder that swaps two of them
  // also leads here.
  if (screen.version() != laidScreen_ || Runtime::Current().HierarchyVersion() != laidHierarchy_ ||
      roots_ != laidRoots_) {
    UpdateLayout();
    return;
  }
  // A marked object's layout may mark others (size news handlers): those wait for the next pass.
  for (std::size_t i = 0, n = marked_.size(); i < n; ++i) {
    // Fetched by index, because layout may append to marked_ and move its storage. The Ref is null
    // when the object has been destroyed.
    RectTransform* rt = marked_[i].Get();
    if (!rt) continue;
    // Cleared before the sync, so that a mark set again during the sync survives the clean-up
    // below.
    rt->layoutMarked_ = false;
    if (!rt->gameObject().activeInHierarchy() || rt->gameObject().destroyPending()) continue;
    rt->SyncSubtree(true);
  }
  // Keeps only entries whose flag is set again. With A and B marked at the start and C marked by
  // A's layout, the list is A, B, C and n is 2: A and B are laid out, and C alone stays for the
  // next pass.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < marked_.size(); ++i)
    if (RectTransform* rt = marked_[i].Get(); rt && rt->layoutMarked_) marked_[kept++] = marked_[i];
  marked_.resize(kept);
}

void EventSystem::MarkLayout(RectTransform& rect) {
  // Appends without a duplicate check and does not set layoutMarked_. The caller has to set it, or
  // an entry added during UpdateChangedLayout is dropped at the end of that pass.
  marked_.emplace_back(&rect);
}

void EventSystem::OnSceneLoaded() {
  UpdateLayout();
  graphicsDirty_ = true;
}

// ---------------------------------------------------------------------------------------------
// Raycast

Graphic* EventSystem::Raycast(Vector2 screenPoint) {
  if (GraphicsOutdated()) RebuildGraphics();
  for (auto it = graphics_.rbegin(); it != graphics_.rend(); ++it) {
    Graphic* g = *it;
    // raycastTarget is read at the time of the hit, so switching it needs no rebuild of the list.
    if (!g->raycastTarget() || !g->isActiveAndEnabled() || g->gameObject().destroyPending()) continue;
    if (g->rectTransform().ContainsNoSync(screenPoint)) return g;
  }
  return nullptr;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  for (const Pointer& p : pointers_)
    if ((pointerId == -2 || p.id == pointerId) && p.overTarget) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Pointers

void EventSystem::OnInput() {
  // Layout comes before the pointers because Raycast tests rectangles with ContainsNoSync, which
  // relies on placements already being up to date.
  UpdateChangedLayout();
  if (GraphicsOutdated()) RebuildGraphics();
  for (Pointer& p : pointers_) p.seen = false;
  if (input_.touchSupported()) {
    ProcessTouches();
  } else {
    ProcessMouse();
  }
  // A pointer that is no longer reported (input mode switched) ends without a click.
  for (Pointer& p : pointers_)
    if (!p.seen && p.down) Release(p, p.last, false);
}

EventSystem::Pointer& EventSystem::PointerFor(int id) {
  // Entries are reused by id and never removed. Adding one may move the vector's storage, so a
  // Pointer& must not be held across a call with a new id.
  for (Pointer& p : pointers_)
    if (p.id == id) return p;
  pointers_.emplace_back();
  pointers_.back().id = id;
  return pointers_.back();
}

void EventSystem::ProcessTouches() {
  const int n = input_.touchCount();
  for (int i = 0; i < n; ++i) {
    const Touch t = input_.GetTouch(i);
    Pointer& p = PointerFor(t.fingerId);
    p.seen = true;
    switch (t.phase) {
      case TouchPhase::Began:
        // A new touch under an id still held down means the end of the old one was not seen: it is
        // closed at its last position, without a click.
        if (p.down) Release(p, p.last, false);
        Press(p, t.position);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        if (p.down) Move(p, t.position);
        break;
      case TouchPhase::Ended:
        // A quick tap reported only as Ended is pressed and released at the same point, so its
        // handlers get down, up and click in one frame.
        if (!p.down) Press(p, t.position);  // began and ended within this frame
        Release(p, t.position, true);
        break;
      case TouchPhase::Canceled:
        if (p.down) Release(p, t.position, false);
        break;
    }
  }
}

void EventSystem::ProcessMouse() {
  Pointer& p = PointerFor(-1);
  p.seen = true;
  const Vector3 m = input_.mousePosition();
  const Vector2 position{m.x, m.y};
  // A fresh press while the pointer still counts as down ends the old press without a click. If
  // the button also came up within this frame, the release follows at once.
  if (input_.GetMouseButtonDown(0)) {
    if (p.down) Release(p, p.last, false);
    Press(p, position);
    if (input_.GetMouseButtonUp(0)) Release(p, position, true);
  } else if (input_.GetMouseButton(0)) {
    if (p.down) Move(p, position);
  } else if (p.down) {
    // The button is no longer held. It clicks only if its release was reported in this frame;
    // otherwise the press is just ended.
    Release(p, position, input_.GetMouseButtonUp(0));
  }
  p.last = position;
}

// Besides returning the object, it updates overTarget and pointerEnter, so Release calls it even
// when no click is allowed.
GameObject* EventSystem::HitObject(Pointer& p, Vector2 position) {
  Graphic* g = Raycast(position);
  GameObject* go = g ? &g->gameObject() : nullptr;
  p.overTarget = go != nullptr;
  p.data.pointerEnter = go;
  return go;
}

// The event data holds plain pointers, while press and drag are Refs that become null when their
// object is destroyed. Copy them again after handlers have run and before the data is passed on.
void EventSystem::Refresh(Pointer& p) {
  p.data.pointerPress = p.press.Get();
  p.data.pointerDrag = p.drag.Get();
}

void EventSystem::Press(Pointer& p, Vector2 position) {
  p.down = true;
  p.last = position;
  // Starts from blank data so that no drag, delta or click state carries over from this pointer's
  // previous press.
  p.data = PointerEventData{};
  p.data.position = position;
  p.data.pressPosition = position;
  p.data.pointerId = p.id;
  p.data.eligibleForClick = true;
  GameObject* hit = HitObject(p, position);
  p.data.rawPointerPress = hit;
  GameObject* downHandler = FindHandler(hit, EventTriggerType::PointerDown);
  // An object found only by its click handler gets no OnPointerDown, yet it is the pressed object
  // and can be clicked on release.
  p.press = downHandler ? downHandler : FindHandler(hit, EventTriggerType::PointerClick);
  p.drag = FindHandler(hit, EventTriggerType::Drag);
  Refresh(p);
  if (downHandler) Execute(*downHandler, EventTriggerType::PointerDown, p.data);
}

void EventSystem::Move(Pointer& p, Vector2 position) {
  p.data.delta = position - p.last;
  p.data.position = position;
  p.last = position;
  Refresh(p);
  GameObject* drag = p.drag.Get();
  // A pointer that rests sends no drag events, even after a drag has begun.
  if (!drag || p.data.delta == Vector2{}) return;
  if (!p.data.dragging) {
    const float threshold = static_cast<float>(dragThreshold_);
    // Lengths are compared squared, which avoids a square root. With the threshold at 10, an
    // offset of (6, 8) gives 100, which is not below 100, so the drag begins; (6, 7) gives 85 and
    // waits.
    if ((position - p.data.pressPosition).sqrMagnitude() < threshold * threshold) return;
    p.data.dragging = true;
    Execute(*drag, EventTriggerType::BeginDrag, p.data);
    // When one object is both pressed and dragged, it keeps its press and stays eligible for a
    // click at release.
    if (GameObject* press = p.press.Get(); press && press != drag) {
      // The drag takes the pointer over from a different pressed object (a button in a dragged list).
      Execute(*press, EventTriggerType::PointerUp, p.data);
      p.data.eligibleForClick = false;
      p.press = nullptr;
    }
    Refresh(p);
    // Read again because the begin-drag or pointer-up handlers may have destroyed the object.
    drag = p.drag.Get();
    if (!drag) return;
  }
  // Also reached in the frame the drag begins, so OnDrag follows OnBeginDrag with the same delta.
  Execute(*drag, EventTriggerType::Drag, p.data);
}

void EventSystem::Release(Pointer& p, Vector2 position, bool allowClick) {
  p.data.delta = position - p.last;
  p.data.position = position;
  p.last = position;
  // Cleared before any handler runs, so the pointer already counts as up during the events below.
  p.down = false;
  Refresh(p);
  if (GameObject* press = p.press.Get()) Execute(*press, EventTriggerType::PointerUp, p.data);
  // The raycast runs after OnPointerUp, so a change made by that handler, such as hiding the
  // object, decides whether a click follows.
  GameObject* clickHandler = FindHandler(HitObject(p, position), EventTriggerType::PointerClick);
  Refresh(p);
  GameObject* press = p.press.Get();
  // Pressing one child of a button and releasing on another still clicks, since both searches
  // climb to the same button. If the pressed child has a pointer-down handler but no click
  // handler, the press belongs to the child and the click handler is its parent, so neither is
  // clicked.
  if (allowClick && press && press == clickHandler && p.data.eligibleForClick)
    Execute(*press, EventTriggerType::PointerClick, p.data);
  // The press is cleared before OnEndDrag, whose handlers therefore see no pressed object and no
  // pending click.
  p.data.eligibleForClick = false;
  p.press = nullptr;
  Refresh(p);
  if (GameObject* drag = p.drag.Get(); drag && p.data.dragging)
    Execute(*drag, EventTriggerType::EndDrag, p.data);
  p.data.dragging = false;
  p.drag = nullptr;
  Refresh(p);
}

// ---------------------------------------------------------------------------------------------
// Helpers

EventSystem& InstallUI(Runtime& runtime) {
  InputModule& input = InstallInput(runtime);
  if (EventSystem* es = runtime.GetModule<EventSystem>()) return *es;
  EventSystem& es = runtime.AddModule<EventSystem>(input);
  // Canvases enabled before the module existed found no event system in their OnEnable, so they
  // are registered here, ahead of the first layout.
  for (const auto& object : runtime.Objects()) {
    std::vector<Canvas*> found;
    object->GetComponents(found);
    for (Canvas* c : found)
      if (c->isActiveAndEnabled()) es.RegisterCanvas(*c);
  }
  es.UpdateLayout();
  InstallNavigation(runtime, input, es);
  return es;
}

GameObject& CreateUiObject(std::string name, Transform* parent) {
  GameObject& go = GameObject::Create(std::move(name), parent);
  RequireRectTransform(go).anchoredPosition({0, 0});
  return go;
}

GameObject* FindUiObject(std::string_view name, bool includeInactive) {
  Runtime* rt = Runtime::CurrentOrNull();
  if (!rt) return nullptr;
  GameObject* inactive = nullptr;
  for (const auto& object : rt->Objects()) {
    if (object->destroyPending() || object->name() != name || !object->GetComponent<RectTransform>())
      continue;
    // The first active match wins at once. The first inactive one is only remembered, and serves
    // if the whole list holds no active match.
    if (object->activeInHierarchy()) return object.get();
    if (!inactive) inactive = object.get();
  }
  return includeInactive ? inactive : nullptr;
}

Vector2 ScreenCenterOf(GameObject& object) {
  if (RectTransform* rt = object.GetComponent<RectTransform>()) {
    // The layout is brought up to date first, because both the rectangle and the transform are
    // read below.
    rt->UpdateLayout();
    const Vector2 c = rt->rect().center();
    const Vector3 p = object.transform().TransformPoint({c.x, c.y, 0});
    return {p.x, p.y};
  }
  const Vector3 p = object.transform().position();
  return {p.x, p.y};
}

void CollectGraphicsInDrawOrder(Runtime& runtime, std::vector<Graphic*>& out) {
  std::vector<Canvas*> roots;
  CollectGraphicsInDrawOrder(runtime, out, roots);
}

void CollectGraphicsInDrawOrder(Runtime& runtime, std::vector<Graphic*>& out, std::vector<Canvas*>& roots) {
  out.clear();
  roots.clear();
  // Scans the runtime's objects instead of the registered canvases, so it needs no event system.
  for (const auto& object : runtime.Objects()) {
    if (object->destroyPending() || !object->activeInHierarchy()) continue;
    if (Canvas* c = object->GetComponent<Canvas>(); c && c->enabled() && c->isRootCanvas())
      roots.push_back(c);
  }
  SortRoots(roots);
  for (Canvas* root : roots) WalkCanvas(root->transform(), out);
}

}  // namespace engine::ui
