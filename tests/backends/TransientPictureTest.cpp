// A picture made at run time (a download, a screenshot) leaves the renderer with its last sprite: the
// texture of a picture that is gone from the library is freed at the next frame.
#include "backends/sdl/SdlRenderer.h"
#include "engine/ui/Image.h"
#include "support/OffscreenFixture.h"

namespace sdltest {
namespace {

TEST_F(OffscreenTest, TheTextureOfATransientPictureGoesWithItsLastSprite) {
  ui::Canvas& canvas = MakeCanvas();
  GameObject& holder = MakeUi("downloaded", canvas, {100, 150}, {60, 60});
  auto& image = holder.AddComponent<ui::Image>();
  engine::Sprite sprite{.name = "texture:test", .width = 10, .height = 10};
  sprite.keeper = engine::PictureLibrary::RegisterTransient(sprite.name, Solid(10, 10, {0, 255, 0}));
  image.sprite(sprite);
  sprite = {};  // the image holds the only sprite now
  Draw();
  EXPECT_RGB(At(100, 150), 0, 255, 0);
  const std::size_t withPicture = backend->frameRenderer().pictureTextureCount();

  rt.Destroy(holder);
  Draw(2);  // the object goes at the end of the first frame; the second frame finds it gone
  EXPECT_FALSE(engine::PictureLibrary::Has("texture:test"));
  EXPECT_EQ(backend->frameRenderer().pictureTextureCount(), withPicture - 1);
  EXPECT_RGB(At(100, 150), 0, 0, 0);
}

}  // namespace
}  // namespace sdltest
