/*
 * Derives a sprite's world size; 200 pixels at 100 pixels per unit give 2 units.
 */
#include "engine/render/SpriteRenderer.h"

namespace engine {

Vector2 SpriteRenderer::size() const {
  if (sprite.empty() || sprite.pixelsPerUnit <= 0) return {};
  return {static_cast<float>(sprite.width) / sprite.pixelsPerUnit,
          static_cast<float>(sprite.height) / sprite.pixelsPerUnit};
}

}  // namespace engine
