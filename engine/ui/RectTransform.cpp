// Layout of RectTransforms.
//
// Design note: sizes are computed from the parent chain on every read, so they cannot go stale.
// Positions live in the Transform (so that transform().position() is in screen pixels and game code
// may move UI objects through it); each RectTransform remembers the anchor reference it last placed
// its Transform against, and a sync moves the Transform by the change of that reference, which keeps
// anchoredPosition. A re-parented object keeps its Transform where it is and is re-based on its new
// parent.
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"

namespace engine::ui {

namespace {
Vector2 Mul(Vector2 a, Vector2 b) {
  return {a.x * b.x, a.y * b.y};
}
}  // namespace

// Reads the width and height again at each call, so a resized window changes the next Size or
// AnchorReference with nothing to refresh here.
Vector2 RectTransform::ScreenSize() const {
  const ScreenModule& screen = ScreenModule::Of(&gameObject().runtime());
  return {static_cast<float>(screen.width()), static_cast<float>(screen.height())};
}

void RectTransform::Awake() {
  EnsureApplied();
}

void RectTransform::OnEnable() {
  MarkLayoutChanged();  // it was not laid out while it was inactive
}

// The flag goes up only when an event system exists to take the mark, so a call made without one
// leaves it clear and a later call can still register.
void RectTransform::MarkLayoutChanged() {
  if (layoutMarked_) return;
  if (EventSystem* es = gameObject().runtime().GetModule<EventSystem>()) {
    layoutMarked_ = true;
    es->MarkLayout(*this);
  }
}

void RectTransform::Relayout() {
  SyncSubtree();
  MarkLayoutChanged();
}

// Caches the lookup under the parent pointer; an empty result is looked up again on each call, so
// a RectTransform added to the parent later is found. Only the direct parent counts: under a plain
// object this is null and callers fall back to the screen.
RectTransform* RectTransform::ParentRect() const {
  Transform* parent = transform().parent();
  if (parent != parentKey_ || !parentRect_) {
    parentKey_ = parent;
    parentRect_ = parent ? parent->gameObject().GetComponent<RectTransform>() : nullptr;
  }
  return parentRect_.Get();
}

bool RectTransform::DrivenByCanvas() const {
  return canvas_ && canvas_->isRootCanvas();
}

// Recurses upwards until a root canvas or an object without a parent rectangle ends the chain.
// With a parent 800 wide, anchors at 0.25 and 0.75 and a sizeDelta of 20, the width is 800 * 0.5 +
// 20 = 420.
Vector2 RectTransform::Size() const {
  if (DrivenByCanvas()) return canvas_->size();
  const RectTransform* parent = ParentRect();
  const Vector2 parentSize = parent ? parent->Size() : ScreenSize();
  return Mul(parentSize, anchorMax_ - anchorMin_) + sizeDelta_;
}

Rect RectTransform::rect() const {
  const Vector2 size = Size();
  const Vector2 p = EffectivePivot();
  return {-p.x * size.x, -p.y * size.y, size.x, size.y};
}

// Depends on the anchors, the pivot and the parent's rectangle, not on this object's own size. A
// parent 800 wide with its pivot at 0.5 starts at x = -400; anchors 0.25 and 0.75 with pivot 0
// give f = 0.25, so the reference is -400 + 200 = -200.
Vector2 RectTransform::AnchorReference() const {
  const RectTransform* parent = ParentRect();
  const Rect pr = parent ? parent->rect() : Rect{0, 0, ScreenSize().x, ScreenSize().y};
  const Vector2 f = anchorMin_ + Mul(anchorMax_ - anchorMin_, pivot_);
  return pr.position() + Mul(pr.size(), f);
}

// Moves nothing. The anchor and pivot setters call it before they change a field, because a first
// reference taken with the new values would hide the change and the Transform would stay behind.
void RectTransform::EnsureApplied() const {
  if (applied_) return;
  applied_ = true;
  appliedParent_ = transform().parent();
  appliedReference_ = AnchorReference();
}

void RectTransform::SyncSelf(bool deliver) const {
  ++layouts_;
  Transform& t = transform();
  if (DrivenByCanvas()) {
    const Vector2 screen = ScreenSize();
    const float s = canvas_->scaleFactor();
    const Vector3 p = t.position();
    const Vector3 want{screen.x / 2, screen.y / 2, p.z};
    if (!(p == want)) t.position(want);
    // The local scale must cancel the parent's so that the canvas ends up at its scale factor:
    // factor 2 under a parent scaled by 4 gives 0.5. A parent scale of 0 cannot be divided by, so
    // the factor is used as it is.
    const Vector3 parentScale = t.parent() ? t.parent()->lossyScale() : Vector3::one();
    const Vector3 scale{parentScale.x != 0 ? s / parentScale.x : s,
                        parentScale.y != 0 ? s / parentScale.y : s, t.localScale().z};
    if (!(t.localScale() == scale)) t.localScale(scale);
    applied_ = true;
    appliedParent_ = t.parent();
    appliedReference_ = AnchorReference();
  } else if (!applied_ || appliedParent_ != t.parent()) {
    // Clearing the flag first is what lets EnsureApplied record the new parent instead of
    // returning early.
    applied_ = false;
    EnsureApplied();
  } else if (const Vector2 reference = AnchorReference(); !(reference == appliedReference_)) {
    // Position and reference move by the same amount: a reference going from -200 to -300 takes a
    // local x of -150 to -250, and anchoredPosition reads 50 before and after.
    Vector3 lp = t.localPosition();
    lp.x += reference.x - appliedReference_.x;
    lp.y += reference.y - appliedReference_.y;
    t.localPosition(lp);
    appliedReference_ = reference;
  }
  CheckDimensions(deliver);
}

void RectTransform::CheckDimensions(bool deliver) const {
  const Vector2 size = Size();
  if (!sized_ || !(size == lastSize_)) {
    // The first measurement leaves this false since sized_ is not set yet; a later change keeps it
    // true through any number of syncs until one delivers.
    resized_ = resized_ || sized_;
    sized_ = true;
    lastSize_ = size;
  }
  if (!deliver || !resized_) return;
  // Cleared before the handlers run, so a resize made by a handler is noted anew and waits for the
  // next delivery.
  resized_ = false;
  const GameObject& go = gameObject();
  for (std::size_t i = 0; i < go.components().size(); ++i) {  // a handler may add components
    Component* c = go.components()[i].get();
    if (auto* h = dynamic_cast<IRectTransformDimensionsChange*>(c); h && c->isActiveAndEnabled())
      h->OnRectTransformDimensionsChange();
  }
}

void RectTransform::SyncSubtree(bool deliver) const {
  SyncSelf(deliver);
  SyncBelow(transform(), deliver);
}

// Takes turns with SyncSubtree down the tree, so a parent is placed before its children read its
// rectangle.
void RectTransform::SyncBelow(const Transform& t, bool deliver) {
  for (std::size_t i = 0; i < t.children().size(); ++i) {  // news handlers may add children
    Transform* child = t.children()[i];
    if (RectTransform* rt = child->gameObject().GetComponent<RectTransform>()) {
      rt->SyncSubtree(deliver);
    } else {
      SyncBelow(*child, deliver);  // a plain object between UI objects: the ones below it still follow
    }
  }
}

void RectTransform::UpdateLayout() const {
  if (RectTransform* parent = ParentRect()) parent->UpdateLayout();
  SyncSelf();
}

// Subtracts the reference the Transform was last placed against, not the current one, so the value
// holds even while a change of the parent's rectangle is still waiting for a sync.
Vector2 RectTransform::anchoredPosition() const {
  EnsureApplied();
  const Vector3 lp = transform().localPosition();
  return Vector2{lp.x, lp.y} - appliedReference_;
}

void RectTransform::anchoredPosition(Vector2 value) {
  // Without this, a value set right after a re-parenting would be measured from the old parent's
  // reference and change at the next re-basing.
  UpdateLayout();
  Vector3 lp = transform().localPosition();
  lp.x = appliedReference_.x + value.x;
  lp.y = appliedReference_.y + value.y;
  transform().localPosition(lp);
}

void RectTransform::anchorMin(Vector2 value) {
  EnsureApplied();
  anchorMin_ = value;
  Relayout();
}

void RectTransform::anchorMax(Vector2 value) {
  EnsureApplied();
  anchorMax_ = value;
  Relayout();
}

void RectTransform::pivot(Vector2 value) {
  EnsureApplied();
  pivot_ = value;
  Relayout();
}

// The object's own reference ignores sizeDelta, so the pivot stays put and the rectangle grows
// around it; the children's references may change, which is why the subtree is synced.
void RectTransform::sizeDelta(Vector2 value) {
  EnsureApplied();
  sizeDelta_ = value;
  Relayout();
}

Vector2 RectTransform::offsetMin() const {
  return anchoredPosition() - Mul(sizeDelta_, pivot_);
}

Vector2 RectTransform::offsetMax() const {
  return anchoredPosition() + Mul(sizeDelta_, Vector2::one() - pivot_);
}

void RectTransform::offsetMin(Vector2 value) {
  // Moving the lower-left corner alone: the size takes the change, the pivot moves by its share.
  const Vector2 change = value - offsetMin();
  const Vector2 moved = anchoredPosition() + Mul(change, Vector2::one() - pivot_);
  sizeDelta_ = sizeDelta_ - change;
  anchoredPosition(moved);
  // The position setter syncs only the parent chain and this object; the children still have to
  // follow the new size.
  Relayout();
}

void RectTransform::offsetMax(Vector2 value) {
  const Vector2 change = value - offsetMax();
  const Vector2 moved = anchoredPosition() + Mul(change, pivot_);
  sizeDelta_ = sizeDelta_ + change;
  anchoredPosition(moved);
  Relayout();
}

// For a parent 800 wide with anchors 0 and 1, a size of 600 stores a delta of -200. An axis other
// than 0 or 1 leaves the size as it was.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  const RectTransform* parent = ParentRect();
  const Vector2 parentSize = parent ? parent->Size() : ScreenSize();
  Vector2 delta = sizeDelta_;
  if (axis == 0) delta.x = size - parentSize.x * (anchorMax_.x - anchorMin_.x);
  if (axis == 1) delta.y = size - parentSize.y * (anchorMax_.y - anchorMin_.y);
  sizeDelta(delta);
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
  UpdateLayout();
  const Rect r = rect();
  const Transform& t = transform();
  corners[0] = t.TransformPoint({r.xMin(), r.yMin(), 0});
  corners[1] = t.TransformPoint({r.xMin(), r.yMax(), 0});
  corners[2] = t.TransformPoint({r.xMax(), r.yMax(), 0});
  corners[3] = t.TransformPoint({r.xMax(), r.yMin(), 0});
}

Rect RectTransform::ScreenRect() const {
  Vector3 c[4];
  GetWorldCorners(c);
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, c[i].x);
    x1 = std::max(x1, c[i].x);
    y0 = std::min(y0, c[i].y);
    y1 = std::max(y1, c[i].y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

namespace {
/// The point of the rectangle's plane under a screen point, in the rectangle's local units.
bool LocalPointInPlane(const Transform& t, Vector2 screenPoint, Vector2& local) {
  bool flat = true;  // only turned about z all the way up: the rectangle lies in the screen's plane
  for (const Transform* a = &t; a && flat; a = a->parent()) {
    const Quaternion q = a->localRotation();
    flat = q.x == 0 && q.y == 0;
  }
  if (flat) {
    const Vector3 p = t.InverseTransformPoint({screenPoint.x, screenPoint.y, 0});
    local = {p.x, p.y};
    return true;
  }
  const Vector3 normal = t.rotation() * Vector3::forward();
  const float facing = normal.z;  // the view looks along +z
  if (std::fabs(facing) < 1e-6f) return false;
  const Vector3 origin{screenPoint.x, screenPoint.y, 0};
  // Distance along +z from the screen point to the plane: any point of the plane has the same dot
  // product with the normal, and each unit along z adds facing to it.
  const float along = Vector3::Dot(t.position() - origin, normal) / facing;
  const Vector3 p = t.InverseTransformPoint({origin.x, origin.y, along});
  local = {p.x, p.y};
  return true;
}
}  // namespace

bool RectTransform::ContainsNoSync(Vector2 screenPoint) const {
  Vector2 local;
  if (!LocalPointInPlane(transform(), screenPoint, local)) return false;
  const Rect r = rect();
  // The edges count as inside, so two rectangles that touch both contain a point on their shared
  // edge.
  return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
  UpdateLayout();
  return ContainsNoSync(screenPoint);
}

RectTransform& RequireRectTransform(GameObject& object) {
  if (RectTransform* rt = object.GetComponent<RectTransform>()) return *rt;
  return object.AddComponent<RectTransform>();
}

namespace RectTransformUtility {
bool ScreenPointToLocalPointInRectangle(RectTransform& rect, Vector2 screenPoint, Camera* /*cam*/,
                                        Vector2& local) {
  rect.UpdateLayout();
  Vector2 out;
  if (!LocalPointInPlane(rect.transform(), screenPoint, out)) return false;
  local = out;
  return true;
}

bool RectangleContainsScreenPoint(RectTransform& rect, Vector2 screenPoint, Camera* /*cam*/) {
  return rect.ContainsScreenPoint(screenPoint);
}
}  // namespace RectTransformUtility

}  // namespace engine::ui
