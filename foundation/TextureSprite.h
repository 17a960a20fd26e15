#pragma once
/// Sprites of pictures made while the game runs (downloads, screenshots, decoded textures).
///
/// MakeSprite registers the picture in engine::PictureLibrary as a transient picture under a new name
/// "texture:N" (never reused), so that the renderer draws it like any other sprite, and returns a
/// sprite of the whole picture with the given pivot ((0, 0) lower-left, (0.5, 0.5) centre). The sprite
/// and its copies keep the pixels: when the last of them goes (the image showing it gets another
/// picture, or its object is destroyed), the pixels and the name go too. Main loop only.
#include <cstddef>

#include "engine/Math.h"
#include "engine/Sprite.h"
#include "engine/render/Pictures.h"
#include "foundation/Texture2D.h"

namespace rg {

engine::Sprite MakeSprite(engine::Image picture, engine::Vector2 pivot);
engine::Sprite MakeSprite(const Texture2D& texture, engine::Vector2 pivot);

/// How many pictures made by MakeSprite are still held by a sprite.
std::size_t LivePictureCount();

}  // namespace rg
