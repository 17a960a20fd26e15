#pragma once
/// A picture handle: a name that the renderer resolves to pixels (engine::PictureLibrary), with the
/// picture's size. A value type; a default-constructed Sprite (empty name) is "no picture".
///
/// The size contract, the same for every maker of sprites and every reader:
///  - `width` and `height` are always the picture's own size in pixels, exactly as the picture library
///    holds it. They are never a drawn size: a builder that wants a picture bigger or smaller on the
///    screen says so where it is drawn, not by typing another width here.
///  - In the world, a SpriteRenderer draws the sprite width / pixelsPerUnit world units across and
///    height / pixelsPerUnit up, times its object's scale. To draw a picture a given number of world
///    units across, set pixelsPerUnit with Across(); the height follows the picture's aspect.
///  - In the UI, an Image stretches the picture over its rectangle, which the layout sizes in canvas
///    units; pixelsPerUnit plays no part there, and preserveAspect keeps width : height.
/// Makers: ArtSprite (the game's named pictures, scenes/art/Art.h) and MakeSprite (pictures made while
/// the game runs, foundation/TextureSprite.h).
#include <memory>
#include <string>

#include "engine/Math.h"

namespace engine {

struct Sprite {
  std::string name;
  int width = 0;   ///< the picture's width in pixels
  int height = 0;  ///< the picture's height in pixels
  /// Picture pixels per world unit when a sprite renderer draws it in the world.
  float pixelsPerUnit = 100;
  /// The picture's origin as a fraction of its size (0.5, 0.5 = centre).
  Vector2 pivot{0.5f, 0.5f};
  /// Keeps a picture made at run time alive (PictureLibrary::RegisterTransient): its pixels go when the
  /// last sprite holding it goes. Empty for the game's own pictures, which live for the whole run.
  std::shared_ptr<const void> keeper;

  bool empty() const { return name.empty(); }
  explicit operator bool() const { return !name.empty(); }
  /// The same picture drawn `worldUnits` across in the world: pixelsPerUnit = width / worldUnits.
  /// A sprite without a size, or a size of zero or less, stays as it is.
  Sprite Across(float worldUnits) const {
    Sprite sized = *this;
    if (width > 0 && worldUnits > 0) sized.pixelsPerUnit = static_cast<float>(width) / worldUnits;
    return sized;
  }
  friend bool operator==(const Sprite& a, const Sprite& b) {
    return a.name == b.name && a.width == b.width && a.height == b.height;
  }
};

}  // namespace engine
