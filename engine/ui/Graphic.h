#pragma once
/// Graphic: the base of everything a canvas draws (Text, Image). A graphic with raycastTarget set is
/// what pointer events hit: the event system finds the topmost one under the pointer and sends the
/// event to the first handler on its object or above it.
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine::ui {

class Canvas;
class RectTransform;

class Graphic : public Component {
 public:
  Color color() const { return color_; }
  void color(Color value) { color_ = value; }
  bool raycastTarget() const { return raycastTarget_; }
  void raycastTarget(bool value) { raycastTarget_ = value; }
  RectTransform& rectTransform();
  /// The nearest Canvas on this object or above it; nullptr outside any canvas.
  Canvas* canvas() const;
  /// Whether a pointer at that screen point hits this graphic (active, enabled, a raycast target,
  /// inside its rectangle).
  bool Raycast(Vector2 screenPoint);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class EventSystem;
  Color color_ = Color::white();
  bool raycastTarget_ = true;
  RectTransform* rect_ = nullptr;
};

}  // namespace engine::ui
