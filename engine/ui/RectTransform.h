#pragma once
/// Layout rectangles of the UI.
///
/// Every UI object carries a RectTransform. Its rectangle is placed in the parent's rectangle by two
/// anchors (fractions of the parent's size), a pivot (a fraction of its own size) and offsets:
///   size            = parent size * (anchorMax - anchorMin) + sizeDelta
///   pivot position  = anchor reference + anchoredPosition, where the anchor reference is the point
///                     of the parent's rectangle at anchorMin + (anchorMax - anchorMin) * pivot
///   offsetMin/Max   = the lower-left / upper-right corner minus the matching anchor corner.
/// The parent's rectangle is that of the parent's RectTransform; a root Canvas covers the whole screen
/// (see Canvas.h); a rectangle outside any canvas is laid out against the screen in pixels.
///
/// Placement and the object's Transform are one: transform().localPosition() is the pivot in the
/// parent's units, so transform().position() is the pivot in screen pixels, and moving the Transform
/// moves the rectangle (anchoredPosition follows). When a parent's rectangle changes, children keep
/// their anchoredPosition and move with their anchors. That happens at once for changes made through
/// a RectTransform or Canvas setter (the object and everything below it are laid out again), and in
/// the input phase's layout pass (EventSystem) for the rest: the pass lays out only what was marked
/// changed since the last one (a setter's object, an activated object, a label whose text changed) and
/// everything only after a screen resize, a re-parenting or a change of the root canvases. Reads of
/// rect() are always current; ScreenRect() and the utilities below first bring the object's parent
/// chain up to date.
///
/// A RectTransform added to an object takes the object where its Transform already is (a copy
/// instantiated at a position stays there); CreateUiObject (EventSystem.h) starts at anchoredPosition
/// 0. New rectangles have anchors and pivot (0.5, 0.5) and sizeDelta (100, 100).
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {
class Camera;
}

namespace engine::ui {

class Canvas;

/// A component on a UI object that wants to hear when the object's rectangle changes size (after a
/// screen resize, a parent's or its own layout change). The news is delivered in the input phase's
/// layout pass (EventSystem::UpdateLayout), never from inside a setter or a scene builder; so it can
/// come before the component's Start. The first layout of an object is no change.
class IRectTransformDimensionsChange {
 public:
  virtual ~IRectTransformDimensionsChange() = default;
  virtual void OnRectTransformDimensionsChange() = 0;
};

class RectTransform : public Component {
 public:
  Vector2 anchorMin() const { return anchorMin_; }
  void anchorMin(Vector2 value);
  Vector2 anchorMax() const { return anchorMax_; }
  void anchorMax(Vector2 value);
  Vector2 pivot() const { return pivot_; }
  void pivot(Vector2 value);
  /// The pivot relative to the anchor reference, in the parent's units.
  Vector2 anchoredPosition() const;
  void anchoredPosition(Vector2 value);
  Vector2 sizeDelta() const { return sizeDelta_; }
  void sizeDelta(Vector2 value);
  Vector2 offsetMin() const;
  void offsetMin(Vector2 value);
  Vector2 offsetMax() const;
  void offsetMax(Vector2 value);
  /// Sets the size along one axis (0 x, 1 y) keeping the anchors: sizeDelta takes the difference.
  void SetSizeWithCurrentAnchors(int axis, float size);

  /// The rectangle in its own units, relative to the pivot (x = -pivot.x * width).
  Rect rect() const;
  /// The rectangle in screen pixels (the bounding box of its corners if rotated).
  Rect ScreenRect() const;
  /// The four corners in screen pixels: lower-left, upper-left, upper-right, lower-right.
  void GetWorldCorners(Vector3 corners[4]) const;
  /// Whether the screen point falls inside the rectangle (tested in the rectangle's own plane).
  bool ContainsScreenPoint(Vector2 screenPoint) const;

  /// Lays out this object and everything below it now.
  void ForceUpdateRectTransforms() { Relayout(); }
  /// Asks the next layout pass to lay out this object and everything below it (and to deliver the news of
  /// a changed size); what changes a label or an image's look calls it.
  void MarkLayoutChanged();
  /// How many times this object was laid out (placed against its parent) so far.
  int layoutCount() const { return layouts_; }
  /// Brings the placement of the parent chain and of this object up to date (root first).
  void UpdateLayout() const;

  void Awake() override;
  void OnEnable() override;

 private:
  friend class Canvas;
  friend class EventSystem;

  RectTransform* ParentRect() const;
  Vector2 ScreenSize() const;
  /// True when a root Canvas on this object decides the rectangle (it covers the screen).
  bool DrivenByCanvas() const;
  Vector2 Size() const;
  Vector2 EffectivePivot() const { return DrivenByCanvas() ? Vector2{0.5f, 0.5f} : pivot_; }
  Vector2 AnchorReference() const;
  /// First placement: takes the Transform's position as it is.
  void EnsureApplied() const;
  /// Moves this object after a change of its parent's rectangle or its own anchors/pivot.
  /// deliver: hand out pending size-change news (the layout pass does).
  void SyncSelf(bool deliver = false) const;
  void SyncSubtree(bool deliver = false) const;
  /// SyncSubtree now, and marked for the next pass, which delivers the news of changed sizes.
  void Relayout();
  static void SyncBelow(const Transform& t, bool deliver);
  /// Tests the point against the current placement without laying anything out.
  bool ContainsNoSync(Vector2 screenPoint) const;
  /// Notes a change of size; with deliver, tells the object's IRectTransformDimensionsChange components.
  void CheckDimensions(bool deliver) const;

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
  Canvas* canvas_ = nullptr;  // a Canvas on this object (set by the Canvas)

  // What the Transform's local position was last placed against.
  mutable bool applied_ = false;
  mutable Transform* appliedParent_ = nullptr;
  mutable Vector2 appliedReference_;
  mutable Transform* parentKey_ = nullptr;
  mutable Ref<RectTransform> parentRect_;
  mutable bool sized_ = false;
  mutable bool resized_ = false;  // news not yet delivered
  mutable Vector2 lastSize_;
  mutable int layouts_ = 0;
  bool layoutMarked_ = false;  // in the event system's list for the next pass
};

/// The RectTransform of the object, added when missing.
RectTransform& RequireRectTransform(GameObject& object);

namespace RectTransformUtility {
/// Converts a screen point into the rectangle's local coordinates (relative to its pivot), through
/// the rectangle's plane. Canvases are screen-space overlays, so `cam` is not needed and is ignored.
/// False (local untouched) only when the rectangle is turned edge-on to the screen.
bool ScreenPointToLocalPointInRectangle(RectTransform& rect, Vector2 screenPoint, Camera* cam,
                                        Vector2& local);
/// Whether the screen point falls inside the rectangle; `cam` is ignored as above.
bool RectangleContainsScreenPoint(RectTransform& rect, Vector2 screenPoint, Camera* cam = nullptr);
}  // namespace RectTransformUtility

}  // namespace engine::ui
