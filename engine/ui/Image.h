#pragma once
/// An image: a picture (or a plain rectangle of its colour when it has none) filling its rectangle.
/// A Filled image draws only the fillAmount fraction of itself, cut by fillMethod from fillOrigin.
/// The picture is stretched over the rectangle: its pixel size (engine/Sprite.h) only gives the aspect
/// that preserveAspect keeps, and its pixelsPerUnit plays no part.
#include <cmath>
#include <utility>

#include "engine/Sprite.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

  const Sprite& sprite() const { return sprite_; }
  void sprite(Sprite value) { sprite_ = std::move(value); }
  Type type() const { return type_; }
  void type(Type value) { type_ = value; }
  /// 0 draws nothing, 1 all of it.
  float fillAmount() const { return fillAmount_; }
  /// Clamped to 0..1 (NaN reads as 0).
  void fillAmount(float value) { fillAmount_ = std::isnan(value) ? 0.0f : Mathf::Clamp01(value); }
  FillMethod fillMethod() const { return fillMethod_; }
  void fillMethod(FillMethod value) { fillMethod_ = value; }
  /// Which edge or corner the fill starts from (0 = left/bottom/the first corner).
  int fillOrigin() const { return fillOrigin_; }
  void fillOrigin(int value) { fillOrigin_ = value; }
  bool fillClockwise() const { return fillClockwise_; }
  void fillClockwise(bool value) { fillClockwise_ = value; }
  bool preserveAspect() const { return preserveAspect_; }
  void preserveAspect(bool value) { preserveAspect_ = value; }

 private:
  Sprite sprite_;
  Type type_ = Type::Simple;
  float fillAmount_ = 1;
  FillMethod fillMethod_ = FillMethod::Radial360;
  int fillOrigin_ = 0;
  bool fillClockwise_ = true;
  bool preserveAspect_ = false;
};

}  // namespace engine::ui
