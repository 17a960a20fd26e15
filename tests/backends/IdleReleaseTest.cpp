// What the renderer keeps to draw faster goes once nothing draws it: a closed panel's labels, layers and
// large picture textures are released a few frames later and made again, the same pixels, when it opens.
// Labels keep only the columns that hold glyphs, and draw the same pixels as the whole rendered label.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "backends/sdl/SdlRenderer.h"
#include "engine/ui/Image.h"
#include "support/OffscreenFixture.h"

namespace sdltest {
namespace {

using backends::sdl::SdlRenderer;

/// A picture with structure and soft edges, so a texture or layer made again wrongly shows.
engine::Image Rings(int size) {
  engine::Image img{size, size, {}};
  img.rgba.reserve(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float dx = static_cast<float>(x - size / 2), dy = static_cast<float>(y - size / 2);
      const float r = std::sqrt(dx * dx + dy * dy) / static_cast<float>(size / 2);
      const auto a = static_cast<std::uint8_t>(r < 1 ? 255 * (0.5f + 0.5f * std::cos(r * 18)) : 0);
      img.rgba.insert(img.rgba.end(),
                      {static_cast<std::uint8_t>(x % 256), 180, static_cast<std::uint8_t>(y % 256), a});
    }
  return img;
}

int Differing(const engine::Image& a, const engine::Image& b) {
  if (a.rgba.size() != b.rgba.size()) return -1;
  int differ = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i) differ += a.rgba[i] != b.rgba[i];
  return differ;
}

// Each test runs with the software frame and with the layers kept as textures.
class IdleReleaseTest : public OffscreenTest, public ::testing::WithParamInterface<bool> {
 protected:
  IdleReleaseTest() { softwareFrame = GetParam(); }
  void SetUp() override {
    OffscreenTest::SetUp();
    ASSERT_EQ(Renderer().usesSoftwareFrame(), GetParam());
  }
  SdlRenderer& Renderer() { return *rt.GetModule<backends::sdl::SdlDrawModule>()->renderer(); }
};

TEST_P(IdleReleaseTest, AClosedPanelLetsGoOfItsLabelLayerAndLargePictureAndOpensAgainTheSame) {
  engine::PictureLibrary::Register("test/slide", [] { return Rings(512); });  // a large picture
  engine::PictureLibrary::Register("test/icon", [] { return Rings(64); });
  MakeCamera();
  ui::Canvas& canvas = MakeCanvas();
  GameObject& panel = MakeUi("panel", canvas, {100, 150}, {200, 300});
  GameObject& slide = MakeUi("slide", canvas, {100, 170}, {180, 180});
  slide.transform().SetParent(&panel.transform(), false);
  slide.AddComponent<ui::Image>().sprite({.name = "test/slide", .width = 512, .height = 512});
  GameObject& icon = MakeUi("icon", canvas, {40, 40}, {30, 30});
  icon.transform().SetParent(&panel.transform(), false);
  icon.AddComponent<ui::Image>().sprite({.name = "test/icon", .width = 64, .height = 64});
  GameObject& caption = MakeUi("caption", canvas, {100, 60}, {180, 40});
  caption.transform().SetParent(&panel.transform(), false);
  auto& text = caption.AddComponent<ui::Text>();
  text.text("Got it");
  text.fontSize(28);
  text.alignment(ui::TextAnchor::MiddleCenter);

  Draw(3);  // seen, made into a layer, copied
  const engine::Image open = frame;
  SdlRenderer& r = Renderer();
  const std::size_t pictures = r.pictureTextureCount();
  ASSERT_EQ(r.text()->size(), 1u);
  ASSERT_EQ(r.cachedLayers(), 1u) << "the slide is a layer";

  panel.SetActive(false);
  Draw(SdlRenderer::kIdleFrames);
  EXPECT_EQ(r.text()->size(), 1u) << "kept while it may come back at once";
  EXPECT_EQ(r.cachedLayers(), 1u);
  Draw(2);
  EXPECT_EQ(r.text()->size(), 0u) << "the label went";
  EXPECT_EQ(r.cachedLayers(), 0u) << "the layer went";
  EXPECT_EQ(r.pictureTextureCount(), pictures - 1) << "the large picture went, the small one stays";

  panel.SetActive(true);
  Draw(3);
  EXPECT_EQ(r.pictureTextureCount(), pictures);
  EXPECT_EQ(r.cachedLayers(), 1u);
  EXPECT_EQ(Differing(frame, open), 0) << "made again, the same pixels";
}

TEST_P(IdleReleaseTest, PicturesDrawnOnlyThroughTheirLayersKeepNoPixelsAndAreMadeAgainWhenNeeded) {
  // A grey background and a translucent ring, both layers: once only their layers have drawn them for a
  // few frames their own pixels go; a new tint still draws from the layer, a new size makes the picture
  // again.
  int made = 0;
  engine::PictureLibrary::Register("test/ringLayer", [&made] {
    ++made;
    return Rings(96);
  });
  engine::PictureLibrary::Register("test/greyBack", [] {
    engine::Image img{40, 60, {}};
    for (int i = 0; i < 40 * 60; ++i) {
      const auto v = static_cast<std::uint8_t>((i * 7) % 251);
      img.rgba.insert(img.rgba.end(), {v, v, v, 255});
    }
    return img;
  });
  MakeCamera();
  engine::SpriteRenderer& back = MakeSprite("back", "test/greyBack", {0, 0, 0}, 0);
  back.sprite.width = 40;
  back.sprite.height = 60;
  back.transform().localScale({1.6f, 1.6f, 1});  // 192×288 of the 200×300 view, inside it
  engine::SpriteRenderer& ring = MakeSprite("ring", "test/ringLayer", {0.1f, -0.2f, 0}, 1);
  ring.sprite.width = 96;
  ring.sprite.height = 96;
  ring.sprite.pixelsPerUnit = 24;                // 4 units, 120 pixels across
  ring.transform().localScale({1.3f, 1.3f, 1});  // inside the view
  ring.color = {1, 0.9f, 0.7f, 0.85f};

  SdlRenderer& r = Renderer();
  auto uncached = [&] {
    r.SetLayerCache(false);
    Draw(1);
    const engine::Image reference = frame;
    r.SetLayerCache(true);
    return reference;
  };
  Draw(3);
  ASSERT_EQ(r.cachedLayers(), 2u);
  EXPECT_EQ(r.parkedPictureCount(), 0u);
  Draw(SdlRenderer::kParkFrames + 2);
  EXPECT_EQ(r.parkedPictureCount(), 2u) << "both drawn only through their layers";
  const engine::Image parked = frame;
  back.color = {0.4f, 0.7f, 1, 1};
  Draw(1);
  EXPECT_EQ(r.parkedPictureCount(), 2u) << "a new tint is made from the layer's own levels";
  const engine::Image tinted = frame;
  EXPECT_EQ(made, 1);
  EXPECT_EQ(Differing(tinted, uncached()), 0);

  // Drawn at another size, the ring needs its pixels: made again, the same picture.
  back.color = {1, 1, 1, 1};
  Draw(SdlRenderer::kParkFrames + 4);  // the reference drew from the pixels: layers made again, parked again
  EXPECT_EQ(r.parkedPictureCount(), 2u);
  EXPECT_EQ(Differing(frame, parked), 0) << "parked pictures draw the same pixels";
  const int madeBefore = made;
  ring.transform().localScale({1.5f, 1.5f, 1});
  Draw(1);
  EXPECT_EQ(made, madeBefore + 1) << "made again from the library";
  EXPECT_EQ(r.parkedPictureCount(), 1u);
  const engine::Image resized = frame;
  EXPECT_EQ(Differing(resized, uncached()), 0);
}

TEST_P(IdleReleaseTest, LabelsKeepOnlyTheirGlyphsAndDrawTheSamePixelsAsTheWholeLabel) {
  MakeCamera({0.1f, 0.2f, 0.3f, 1});
  ui::Canvas& canvas = MakeCanvas();
  struct Case {
    const char* text;
    Vector2 center, size;
    ui::TextAnchor anchor;
    int fontSize;
    Color color;
    float scale, turn;  // a label in a panel that pops or tilts
  };
  const Case cases[] = {
      {"0", {100, 270}, {190, 40}, ui::TextAnchor::MiddleCenter, 34, {1, 1, 1, 1}, 1, 0},
      {"Touch to start", {100, 225}, {190, 40}, ui::TextAnchor::UpperLeft, 20, {1, 0.8f, 0.2f, 1}, 1, 0},
      {"EASY", {100, 185}, {190, 40}, ui::TextAnchor::LowerRight, 24, {0.3f, 1, 0.6f, 0.7f}, 1, 0},
      {"Two lines that wrap in a narrow box",
       {100, 130},
       {120, 60},
       ui::TextAnchor::MiddleCenter,
       16,
       {1, 1, 1, 1},
       1,
       0},
      {"Let's Roll!", {100, 70}, {190, 40}, ui::TextAnchor::MiddleCenter, 26, {1, 0.4f, 0.4f, 1}, 1.37f, 0},
      {"There you go!", {100, 25}, {190, 40}, ui::TextAnchor::MiddleLeft, 18, {1, 1, 1, 1}, 1, 12},
      {"   ", {40, 40}, {60, 20}, ui::TextAnchor::MiddleCenter, 18, {1, 1, 1, 1}, 1, 0},
  };
  for (const Case& c : cases) {
    GameObject& go = MakeUi(c.text, canvas, c.center, c.size);
    go.transform().localScale({c.scale, c.scale, 1});
    go.transform().localEulerAngles({0, 0, c.turn});
    auto& label = go.AddComponent<ui::Text>();
    label.text(c.text);
    label.fontSize(c.fontSize);
    label.alignment(c.anchor);
    label.color(c.color);
  }
  backends::sdl::SdlTextCache& labels = *Renderer().text();
  Draw(1);
  const engine::Image cropped = frame;
  const backends::sdl::TextTexture digit = labels.Get("0", 34, 190, backends::sdl::TextAlign::Center, true);
  EXPECT_EQ(digit.fullWidth, 190) << "rendered as wide as its wrap width";
  EXPECT_LT(digit.width, 40) << "kept: the digit's columns";
  EXPECT_GT(digit.left, 70);

  labels.SetCropping(false);
  Draw(1);
  EXPECT_EQ(Differing(frame, cropped), 0) << "the same pixels as the labels as rendered";
  labels.SetCropping(true);
}

INSTANTIATE_TEST_SUITE_P(Frames, IdleReleaseTest, ::testing::Bool(), FrameName);

}  // namespace
}  // namespace sdltest
