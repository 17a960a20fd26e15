// The sprite size contract (engine/Sprite.h) held by every scene: a sprite's width and height are its
// picture's pixels, and the world size comes from pixelsPerUnit, so the pictures land where the scene's
// geometry says.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/Pictures.h"
#include "engine/render/RenderRecorder.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "scenes/GameSceneParts.h"
#include "scenes/art/PictureNames.h"
#include "support/GameHarness.h"

namespace {

using testsupport::GameHarness;

TEST(SpriteSize, EverySpriteOfEverySceneCarriesItsPicturesPixelSize) {
  struct Case {
    const char* scene;
    int atLeast;  // sprites and images with a picture
  } const cases[] = {{"Game", 200}, {"sandbox", 100}, {"Intro", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    GameHarness h({.prefs = {{"Instrution", 1}}, .scene = c.scene});
    h.RunFrames(2);
    int checked = 0;
    auto check = [&](const engine::Sprite& sprite, const std::string& owner) {
      if (sprite.empty()) return;
      const engine::Image* picture = engine::PictureLibrary::Find(sprite.name);
      ASSERT_NE(picture, nullptr) << sprite.name << " of " << owner;
      EXPECT_EQ(sprite.width, picture->width) << sprite.name << " of " << owner;
      EXPECT_EQ(sprite.height, picture->height) << sprite.name << " of " << owner;
      EXPECT_GT(sprite.pixelsPerUnit, 0) << sprite.name << " of " << owner;
      ++checked;
    };
    for (const auto& go : h.rt().Objects()) {
      if (auto* r = go->GetComponent<engine::SpriteRenderer>()) check(r->sprite, go->name());
      if (auto* i = go->GetComponent<engine::ui::Image>()) check(i->sprite(), go->name());
    }
    EXPECT_GE(checked, c.atLeast);
  }
}

TEST(SpriteSize, TheEndRingIsDrawnOnTheEndZone) {
  GameHarness h({.prefs = {{"Instrution", 1}}});
  engine::RenderRecorder& recorder = engine::InstallRenderRecorder(h.rt());
  h.RunFrames(1);
  const engine::DrawItem* ring = recorder.lastFrame().Find("End");
  ASSERT_NE(ring, nullptr);
  // The picture's bright line lies at kEndRingFraction of its half width: on the end zone's circle.
  EXPECT_NEAR(ring->size.x / 2 * rg::art::kEndRingFraction, rg::field::kEndRadius, 1e-3f);
  EXPECT_NEAR(ring->size.y, ring->size.x, 1e-4f);
}

}  // namespace
