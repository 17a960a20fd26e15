#pragma once
/// A picture handle: a name that the renderer resolves to pixels, with the picture's size in pixels.
/// A value type; a default-constructed Sprite (empty name) is "no picture".
#include <memory>
#include <string>

#include "engine/Math.h"

namespace engine {

struct Sprite {
  std::string name;
  int width = 0;   ///< pixels
  int height = 0;  ///< pixels
  /// Pixels per world unit when a sprite renderer draws it in the world.
  float pixelsPerUnit = 100;
  /// The picture's origin as a fraction of its size (0.5, 0.5 = centre).
  Vector2 pivot{0.5f, 0.5f};
  /// Keeps a picture made at run time alive (PictureLibrary::RegisterTransient): its pixels go when the
  /// last sprite holding it goes. Empty for the game's own pictures, which live for the whole run.
  std::shared_ptr<const void> keeper;

  bool empty() const { return name.empty(); }
  explicit operator bool() const { return !name.empty(); }
  friend bool operator==(const Sprite& a, const Sprite& b) {
    return a.name == b.name && a.width == b.width && a.height == b.height;
  }
};

}  // namespace engine
