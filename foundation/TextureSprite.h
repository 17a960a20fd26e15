#pragma once
/// Sprites of pictures made while the game runs (downloads, screenshots, decoded textures).
///
/// MakeSprite registers the picture in engine::PictureLibrary under a new name "texture:N" (never
/// reused), so that the renderer draws it like any other sprite, and returns a sprite of the whole
/// picture with the given pivot ((0, 0) lower-left, (0.5, 0.5) centre). The library keeps the pixels
/// for the rest of the run. Main loop only (the library is not locked).
#include "engine/Math.h"
#include "engine/Sprite.h"
#include "engine/render/Pictures.h"
#include "foundation/Texture2D.h"

namespace rg {

engine::Sprite MakeSprite(engine::Image picture, engine::Vector2 pivot);
engine::Sprite MakeSprite(const Texture2D& texture, engine::Vector2 pivot);

}  // namespace rg
