// Large pictures are scaled and tinted once per size and colour and then copied: the frame shows the same
// pixels as drawing them anew every frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "backends/sdl/SdlRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/video/VideoPlayer.h"
#include "support/OffscreenFixture.h"

namespace sdltest {
namespace {

/// A grey picture with structure in it (levels that change along both axes, a few bright spots), so a
/// scaling or tinting fault shows in many pixels.
engine::Image GreyPicture(int w, int h, bool opaque) {
  engine::Image img{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto v = static_cast<std::uint8_t>((x * 7 + y * 3) % 200 + ((x * y) % 17 == 0 ? 55 : 0));
      const std::uint8_t a = opaque ? 255 : static_cast<std::uint8_t>((x * 255) / (w - 1));
      img.rgba.insert(img.rgba.end(), {v, v, v, a});
    }
  return img;
}

// Each test runs with the software frame and with the layers kept as textures (what a GPU renderer
// draws with), offscreen either way.
class LayerCacheTest : public OffscreenTest, public ::testing::WithParamInterface<bool> {
 protected:
  LayerCacheTest() { softwareFrame = GetParam(); }
  void SetUp() override {
    OffscreenTest::SetUp();
    ASSERT_EQ(Renderer().usesSoftwareFrame(), GetParam());
    ASSERT_EQ(Renderer().usesFrameTexture(), !GetParam()) << "textures only: the frame is a texture too";
  }
  backends::sdl::SdlRenderer& Renderer() { return *rt.GetModule<backends::sdl::SdlDrawModule>()->renderer(); }

  /// The frame drawn with layers (the first time a picture is seen, and once it is kept), then the same
  /// frame drawn without them; counts differing channels.
  int DifferingChannels(int tolerance = 0) {
    Renderer().SetLayerCache(true);
    Draw(1);  // seen
    const engine::Image seen = frame;
    Draw(2);  // made, copied
    const engine::Image cached = frame;
    Renderer().SetLayerCache(false);
    Draw(1);
    int differ = 0;
    for (std::size_t i = 0; i < frame.rgba.size(); ++i)
      differ += (std::abs(frame.rgba[i] - cached.rgba[i]) > tolerance ? 1 : 0) +
                (std::abs(frame.rgba[i] - seen.rgba[i]) > tolerance ? 1 : 0);
    Renderer().SetLayerCache(true);
    return differ;
  }
};

TEST_P(LayerCacheTest, ATintedBackgroundDrawsTheSamePixelsCachedAndUncachedInEveryColour) {
  engine::PictureLibrary::RegisterImage("test/bg", GreyPicture(57, 83, true));
  MakeCamera();
  // Larger than the view and off-centre, as a background that covers every screen shape is.
  engine::SpriteRenderer& bg = MakeSprite("bg", "test/bg", {0.3f, -0.2f, 0});
  bg.sprite.width = 57;
  bg.sprite.height = 83;
  bg.transform().localScale({1.4f, 1.4f, 1});
  for (Color tint : {Color{0.2f, 0.45f, 0.8f, 1}, Color{0.9f, 0.3f, 0.1f, 1}, Color{1, 1, 1, 1}}) {
    bg.color = tint;
    EXPECT_EQ(DifferingChannels(), 0) << tint.r << " " << tint.g << " " << tint.b;
  }
  Renderer().SetLayerCache(true);
  Draw(3);
  const int made = Renderer().layersMade();
  bg.color = {0.5f, 0.5f, 0.25f, 1};
  Draw(1);
  EXPECT_EQ(Renderer().layersMade(), made + 1) << "a new colour is made once";
  Draw(5);
  EXPECT_EQ(Renderer().layersMade(), made + 1) << "and then kept";
  EXPECT_EQ(Renderer().cachedLayers(), 1u);
}

TEST_P(LayerCacheTest, AnOpaquePictureInsideTheViewDrawsTheSamePixelsCachedAndUncached) {
  // A scaled opaque picture wholly inside the view is stretched straight into the frame when its layer
  // is made: a grey one (kept as levels and tinted), and a coloured one (kept as tiles), over a world.
  engine::Image colour = GreyPicture(57, 83, true);
  for (std::size_t i = 0; i < colour.rgba.size(); i += 4) {
    colour.rgba[i] = static_cast<std::uint8_t>(255 - colour.rgba[i]);
    colour.rgba[i + 2] = static_cast<std::uint8_t>(colour.rgba[i + 2] / 2);
  }
  engine::PictureLibrary::RegisterImage("test/bg", GreyPicture(57, 83, true));
  engine::PictureLibrary::RegisterImage("test/colour", std::move(colour));
  MakeCamera({0.1f, 0.6f, 0.2f, 1});
  MakeSprite("under", "test/red", {-1.5f, 1, 0}, 0);
  for (const char* picture : {"test/bg", "test/colour"}) {
    engine::SpriteRenderer& bg = MakeSprite("bg", picture, {0.1f, -0.15f, 0}, 1);
    bg.sprite.width = 57;
    bg.sprite.height = 83;
    bg.transform().localScale({0.8f, 0.9f, 1});
    for (Color tint : {Color{1, 1, 1, 1}, Color{0.2f, 0.45f, 0.8f, 1}})
      for (engine::Vector3 at : {engine::Vector3{0.1f, -0.15f, 0}, engine::Vector3{-0.23f, 0.07f, 0}}) {
        bg.color = tint;
        bg.transform().position(at);
        EXPECT_EQ(DifferingChannels(), 0) << picture << " tinted " << tint.r << " " << tint.g << " " << tint.b
                                          << " at " << at.x << ", " << at.y;
      }
    bg.gameObject().SetActive(false);
  }
}

TEST_P(LayerCacheTest, ATranslucentTintedPictureOverTheWorldDrawsTheSamePixels) {
  engine::PictureLibrary::RegisterImage("test/ring", GreyPicture(40, 40, false));
  MakeCamera({0.1f, 0.6f, 0.2f, 1});
  MakeSprite("dot", "test/red", {1, 1, 0}, 0);  // something under it to blend with
  engine::SpriteRenderer& ring = MakeSprite("ring", "test/ring", {0, 0, 0}, 1);
  ring.sprite.width = 40;
  ring.sprite.height = 40;
  ring.color = {1, 0.8f, 0.6f, 0.9f};
  ring.transform().localScale({1.6f, 1.6f, 1});
  // The kept layer is blended with the tint just as SDL blends the picture it scales.
  const int made = Renderer().layersMade();
  EXPECT_EQ(DifferingChannels(0), 0);
  EXPECT_GT(Renderer().layersMade(), made) << "the ring was a layer";
}

TEST_P(LayerCacheTest, FadingGlowingAndShakenPicturesDrawTheSamePixelsAsUncachedAndAreMadeOnce) {
  // A translucent ring and a full-screen glow over a textured world, as the field's end ring and the
  // slow-motion frost are: fading (alpha changing every frame) and shaken (moved by whole and part
  // pixels), each frame the same pixels as the uncached draw.
  engine::PictureLibrary::RegisterImage("test/ring", GreyPicture(40, 40, false));
  engine::PictureLibrary::RegisterImage("test/frost", GreyPicture(30, 45, false));
  MakeCamera({0.1f, 0.6f, 0.2f, 1});
  for (int i = 0; i < 4; ++i)
    MakeSprite("under", "test/red", {-2.0f + 1.3f * static_cast<float>(i), 1, 0}, 0);
  engine::SpriteRenderer& ring = MakeSprite("ring", "test/ring", {0, 0, 0}, 1);
  ring.sprite.width = 40;
  ring.sprite.height = 40;
  ring.transform().localScale({1.6f, 1.6f, 1});
  engine::SpriteRenderer& frost = MakeSprite("frost", "test/frost", {0, 0, 0}, 2);
  frost.sprite.width = 30;
  frost.sprite.height = 45;
  frost.additive = true;
  frost.transform().localScale({2.2f, 2.2f, 1});  // just larger than the screen
  struct Step {
    engine::Vector3 shake;
    float ringAlpha, frostAlpha;
  };
  const Step steps[] = {{{0, 0, 0}, 1, 0.8f},          {{0, 0, 0}, 1, 0.8f},
                        {{0.1f, -0.2f, 0}, 1, 0.8f},   {{-0.33f, 0.05f, 0}, 0.9f, 0.8f},
                        {{0.5f, 0.5f, 0}, 0.6f, 0.5f}, {{0, 0, 0}, 0.3f, 0.2f},
                        {{0, 0, 0}, 0.3f, 0.2f}};
  // The steps played with layers, then again without; each frame compared with its twin.
  auto play = [&](bool layers, std::vector<engine::Image>& frames) {
    Renderer().SetLayerCache(layers);
    for (const Step& step : steps) {
      ring.transform().position(step.shake);
      frost.transform().position(step.shake);
      ring.color = {1, 0.8f, 0.6f, step.ringAlpha};
      frost.color = {0.6f, 0.8f, 1, step.frostAlpha};
      Draw(1);
      frames.push_back(frame);
    }
  };
  std::vector<engine::Image> cached, direct;
  const int madeBefore = Renderer().layersMade();
  play(true, cached);
  const int made = Renderer().layersMade() - madeBefore;
  play(false, direct);
  for (std::size_t s = 0; s < std::size(steps); ++s) {
    int differ = 0;
    for (std::size_t i = 0; i < direct[s].rgba.size(); ++i) differ += direct[s].rgba[i] != cached[s].rgba[i];
    EXPECT_EQ(differ, 0) << "step " << s << ": shaken by " << steps[s].shake.x << ", " << steps[s].shake.y
                         << "; alpha " << steps[s].ringAlpha << ", " << steps[s].frostAlpha;
  }
  // The ring (wherever it is moved, in any alpha) and the frost at rest are made once each; the frost
  // moved past the screen's edges is drawn directly.
  EXPECT_EQ(made, 2);
}

TEST_P(LayerCacheTest, AScreenSizedGlowUnderAShakingCameraKeepsOneLayer) {
  // A glow exactly the screen's size (6.667 by 10 units: 200×300 pixels give or take a rounding error)
  // shaken by part pixels: one size, one layer, made once and moved; each frame the uncached pixels.
  engine::PictureLibrary::RegisterImage("test/edgeGlow", GreyPicture(20, 30, false));
  MakeCamera({0.1f, 0.3f, 0.2f, 1});
  MakeSprite("under", "test/red", {-1, 1, 0}, 0);
  engine::SpriteRenderer& glow = MakeSprite("glow", "test/edgeGlow", {0, 0, 0}, 1);
  glow.sprite = {.name = "test/edgeGlow", .width = 20, .height = 30, .pixelsPerUnit = 3};
  glow.additive = true;
  glow.color = {0.6f, 0.8f, 1, 0.8f};
  const int madeBefore = Renderer().layersMade();
  for (int i = 0; i < 24; ++i) {
    const float t = static_cast<float>(i);
    glow.transform().position({0.013f * t * std::sin(t), -0.011f * t * std::cos(1.7f * t), 0});
    Draw(1);
    ASSERT_EQ(Renderer().cachedLayers(), 1u) << "shake " << i;
  }
  EXPECT_EQ(Renderer().layersMade() - madeBefore, 1);
  EXPECT_EQ(DifferingChannels(), 0);
}

TEST_P(LayerCacheTest, PlainFillsDrawTheSamePixelsAsTheirScaledPicture) {
  // A dim over the whole screen and past it, and small plain squares, blended and glowing, in and out
  // of the screen: a layer or SDL's own draw, each the pixels SDL's scaled draw gives.
  engine::PictureLibrary::RegisterImage("test/bg", GreyPicture(57, 83, true));
  engine::PictureLibrary::RegisterImage("test/white", Solid(8, 8, {255, 255, 255}));
  MakeCamera({0.1f, 0.6f, 0.2f, 1});
  engine::SpriteRenderer& bg = MakeSprite("bg", "test/bg", {0, 0, 0}, 0);
  bg.sprite.width = 57;
  bg.sprite.height = 83;
  bg.transform().localScale({1.4f, 1.4f, 1});
  engine::SpriteRenderer& glow = MakeSprite("glow", "test/red", {3.1f, -4.6f, 0}, 1);
  glow.additive = true;
  glow.color = {0.9f, 0.7f, 0.4f, 0.6f};
  engine::SpriteRenderer& square = MakeSprite("square", "test/green", {-0.37f, 0.52f, 0}, 2);
  square.color = {1, 1, 1, 0.5f};
  ui::Canvas& canvas = MakeCanvas();
  GameObject& dim = MakeUi("dim", canvas, {100.3f, 150.6f}, {230.7f, 333.2f});
  auto& image = dim.AddComponent<ui::Image>();
  image.sprite(engine::Sprite{.name = "test/white", .width = 8, .height = 8});
  for (Color tint : {Color{0.05f, 0.06f, 0.12f, 0.96f}, Color{1, 1, 1, 1}, Color{0.5f, 0.2f, 0.9f, 0.3f}}) {
    image.color(tint);
    EXPECT_EQ(DifferingChannels(), 0) << tint.r << " " << tint.g << " " << tint.b << " " << tint.a;
  }
}

TEST_P(LayerCacheTest, AFilledImageShownWholeIsItsPictureFromItsLayer) {
  // A panel that filled in (a settings screen once open) draws from the panel's layer, the pixels of the
  // same image unfilled; a part of it is drawn from the picture's pixels, as before.
  engine::PictureLibrary::RegisterImage("test/panel", GreyPicture(32, 48, false));
  MakeCamera({0.1f, 0.6f, 0.2f, 1});
  MakeSprite("dot", "test/red", {1, 1, 0}, 0);
  ui::Canvas& canvas = MakeCanvas();
  auto& image = MakeUi("panel", canvas, {100.3f, 150.6f}, {230.7f, 333.2f}).AddComponent<ui::Image>();
  image.sprite(engine::Sprite{.name = "test/panel", .width = 32, .height = 48});
  image.color({0.9f, 0.8f, 1, 0.95f});
  Renderer().SetLayerCache(true);
  Draw(2);
  const engine::Image plain = frame;
  image.type(ui::Image::Type::Filled);
  image.fillMethod(ui::Image::FillMethod::Vertical);
  image.fillOrigin(1);
  image.fillAmount(1);
  EXPECT_EQ(DifferingChannels(0), 0);
  Draw(6);
  EXPECT_EQ(frame.rgba, plain.rgba) << "the whole fill is the image";
  EXPECT_EQ(Renderer().parkedPictureCount(), 1u) << "only its layer draws the panel: its pixels are not read";
  image.fillAmount(0.5f);
  Draw(1);
  int shown = 0;
  for (std::size_t i = 0; i < frame.rgba.size(); ++i) shown += frame.rgba[i] != plain.rgba[i];
  EXPECT_GT(shown, 0) << "half a fill is not the whole picture";
}

TEST_P(LayerCacheTest, AnOpaqueVideoStretchedIntoTheFrameDrawsTheSamePixels) {
  // The frame's rows run bottom-up and SDL turns its stretched copy over: a frame with structure in both
  // directions, of a size that does not divide the screen's.
  MakeCamera();
  GameObject& go = rt.CreateObject("intro");
  go.SetActive(false);
  auto& player = go.AddComponent<engine::VideoPlayer>();
  player.clip = {.name = "intro",
                 .frameCount = 30,
                 .frameRate = 30,
                 .width = 13,
                 .height = 7,
                 .generator = [](int, engine::VideoFrame& out) {
                   for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
                     out.rgba[i] = static_cast<std::uint8_t>(i * 37);
                     out.rgba[i + 1] = static_cast<std::uint8_t>(i * i);
                     out.rgba[i + 2] = static_cast<std::uint8_t>(255 - i);
                   }
                 }};
  go.SetActive(true);
  EXPECT_EQ(DifferingChannels(), 0);
  // Off the screen its frame's pixels are let go; back on, the frame is made again, the same pixels.
  Draw(1);
  const engine::Image shown = frame;
  go.SetActive(false);
  Draw(2);
  go.SetActive(true);
  Draw(2);
  int differ = 0;
  for (std::size_t i = 0; i < frame.rgba.size(); ++i) differ += frame.rgba[i] != shown.rgba[i];
  EXPECT_EQ(differ, 0);
}

TEST_P(LayerCacheTest, SmallScaledPicturesAndParticlesDrawTheSamePixels) {
  // Sprites and dots too small for a layer, drawn by SDL: tinted, glowing, one reaching past the
  // screen's edge, over a world to blend with.
  engine::PictureLibrary::RegisterImage("test/ring", GreyPicture(40, 40, false));
  MakeCamera({0.1f, 0.6f, 0.2f, 1});
  MakeSprite("under", "test/red", {0.4f, 0.3f, 0}, 0);
  const struct {
    engine::Vector3 at;
    float scale;
    Color tint;
    bool additive;
  } sprites[] = {{{-1.2f, 1.7f, 0}, 0.7f, {1, 1, 1, 1}, false},
                 {{0.9f, -0.6f, 0}, 0.45f, {0.8f, 0.5f, 1, 0.7f}, false},
                 {{0.2f, 0.1f, 0}, 0.9f, {1, 0.9f, 0.4f, 0.8f}, true},
                 {{3.05f, -4.4f, 0}, 0.6f, {1, 1, 1, 1}, false}};
  for (const auto& def : sprites) {
    engine::SpriteRenderer& sr = MakeSprite("small", "test/ring", def.at, 1);
    sr.sprite.width = 40;
    sr.sprite.height = 40;
    sr.transform().localScale({def.scale, def.scale, 1});
    sr.color = def.tint;
    sr.additive = def.additive;
  }
  GameObject& go = rt.CreateObject("sparks");
  auto& ps = go.AddComponent<engine::ParticleSystem>();
  ps.startSpeed = 0;
  ps.startSize = 0.37f;
  ps.burstCount = 3;
  ps.startLifetime = 10;
  ps.fadeOut = false;
  ps.startColor = {0.6f, 0.8f, 1, 0.45f};
  ps.Play();
  EXPECT_EQ(DifferingChannels(), 0);
}

TEST_P(LayerCacheTest, SmallAndMovingPicturesAreDrawnDirectly) {
  MakeCamera();
  engine::SpriteRenderer& small = MakeSprite("small", "test/red", {0, 0, 0});
  Draw(3);
  EXPECT_EQ(Renderer().cachedLayers(), 0u) << "a tenth of the screen is no layer";
  engine::PictureLibrary::RegisterImage("test/bg", GreyPicture(57, 83, true));
  engine::SpriteRenderer& bg = MakeSprite("bg", "test/bg", {0, 0, 0}, -1);
  bg.sprite.width = 57;
  bg.sprite.height = 83;
  bg.transform().localScale({1.4f, 1.4f, 1});
  const int made = Renderer().layersMade();
  for (int i = 0; i < 6; ++i) {
    bg.transform().position({0.1f * static_cast<float>(i), 0, 0});  // a shaking camera moves it every frame
    Draw(1);
  }
  EXPECT_EQ(Renderer().layersMade(), made) << "never the same twice: never made";
  // Drawn as SDL draws it, past the screen's edges as it is.
  bg.color = {0.7f, 0.4f, 0.9f, 1};
  bg.transform().position({0.55f, 0.1f, 0});  // somewhere new: no layer
  Draw(1);
  const engine::Image stretched = frame;
  Renderer().SetLayerCache(false);
  Draw(1);
  EXPECT_EQ(stretched.rgba, frame.rgba);
  (void)small;
}

TEST_P(LayerCacheTest, LayersPastTheBudgetAreDrawnDirectlyAndTriedAgainOnlyAfterAWhile) {
  // Three screen-sized translucent pictures of noise (no two neighbours alike, so nothing packs smaller
  // than its pixels): two frames' worth of layers fit the budget, the third does not. It is drawn
  // directly, the same pixels, and made again only after a while, not at every frame.
  std::uint32_t seed = 12345;
  auto noise = [&seed](int w, int h) {
    engine::Image img{w, h, {}};
    for (int i = 0; i < w * h * 4; ++i) {
      seed = seed * 1664525u + 1013904223u;
      img.rgba.push_back(static_cast<std::uint8_t>(i % 4 == 3 ? 128 + (seed >> 25) : seed >> 24));
    }
    return img;
  };
  MakeCamera({0.1f, 0.6f, 0.2f, 1});
  for (int i = 0; i < 3; ++i) {
    const std::string name = "test/noise" + std::to_string(i);
    engine::PictureLibrary::RegisterImage(name, noise(90, 140));
    engine::SpriteRenderer& sr = MakeSprite(name, name, {0.05f * static_cast<float>(i), 0, 0}, i);
    sr.sprite.width = 90;
    sr.sprite.height = 140;
    sr.transform().localScale({0.7f, 0.683f, 1});  // 189×287 of the 200×300 view
    sr.color = {1, 1, 1, 0.9f};
  }
  const int madeBefore = Renderer().layersMade();
  Draw(3);
  EXPECT_EQ(Renderer().layersMade() - madeBefore, 3) << "two kept, the third made and let go";
  Draw(60);
  EXPECT_EQ(Renderer().layersMade() - madeBefore, 3) << "not tried again at every frame";
  Draw(static_cast<int>(backends::sdl::LayerCache::kLayerRetryFrames));
  EXPECT_EQ(Renderer().layersMade() - madeBefore, 4) << "tried again after a while";
  EXPECT_EQ(DifferingChannels(), 0);
}

INSTANTIATE_TEST_SUITE_P(Frames, LayerCacheTest, ::testing::Bool(), FrameName);

}  // namespace
}  // namespace sdltest
