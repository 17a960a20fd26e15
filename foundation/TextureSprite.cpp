/*
 * Registers pictures under generated names and hands back sprites whose keeper member holds the
 * registration; a texture is converted with ToImage first.
 */
#include "foundation/TextureSprite.h"

#include <cstdint>
#include <string>

namespace rg {

engine::Sprite MakeSprite(engine::Image picture, engine::Vector2 pivot) {
  static std::uint64_t next = 1;
  std::string name;
  do {
    name = "texture:" + std::to_string(next++);
  } while (engine::PictureLibrary::Has(name));
  engine::Sprite sprite;
  // Name and size are taken before the registration below, which moves both the name and the
  // picture away.
  sprite.name = name;
  sprite.width = picture.width;
  sprite.height = picture.height;
  sprite.pivot = pivot;
  sprite.keeper = engine::PictureLibrary::RegisterTransient(std::move(name), std::move(picture));
  return sprite;
}

engine::Sprite MakeSprite(const Texture2D& texture, engine::Vector2 pivot) {
  return MakeSprite(texture.ToImage(), pivot);
}

std::size_t LivePictureCount() {
  return engine::PictureLibrary::TransientCount();
}

}  // namespace rg
