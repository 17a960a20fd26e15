#pragma once
/// SpriteRenderer: draws a picture at its object's place in the world. Its size in world units is the
/// sprite's pixel size over its pixelsPerUnit, times the object's scale. Renderers draw in order of
/// sortingOrder (lower first, creation order among equals), after the camera's background.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Sprite.h"

namespace engine {

class SpriteRenderer : public Component {
 public:
  Sprite sprite;                 ///< empty: draws nothing
  Color color = Color::white();  ///< multiplies the picture's colours
  int sortingOrder = 0;
  bool flipX = false;
  bool flipY = false;
  bool additive = false;  ///< glow: colours add to what lies below instead of covering it

  /// The picture's size in world units before the object's scale.
  Vector2 size() const;
};

}  // namespace engine
