// What the SDL renderer paints: the world through the main camera, particles, video and the UI, read
// back from real frames of the offscreen backend.
#include <algorithm>
#include <utility>

#include "backends/sdl/SdlRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/video/VideoPlayer.h"
#include "support/OffscreenFixture.h"

namespace sdltest {
namespace {

TEST_F(OffscreenTest, SpritesDrawThroughTheMainCameraWithTintOrderAndGlow) {
  engine::Camera& cam = MakeCamera();
  MakeSprite("red", "test/red", {2, 0, 0});  // 1x1 unit at (160, 150): pixels 145..175 x 135..165
  auto& tinted = MakeSprite("tinted", "test/red", {-2, 0, 0});
  tinted.color = {0.5f, 1, 1, 1};
  // Overlapping at (0, 3): green (order 0) below red (order 1) whatever the creation order.
  MakeSprite("top", "test/red", {0, 3, 0}, 1);
  MakeSprite("below", "test/green", {0, 3, 0}, 0);
  auto& glow = MakeSprite("glow", "test/green", {0, -3, 0});
  glow.additive = true;
  Draw();

  EXPECT_RGB(At(5, 5), 0, 0, 255);       // the background
  EXPECT_RGB(At(160, 150), 255, 0, 0);   // centre of the red sprite
  EXPECT_RGB(At(178, 150), 0, 0, 255);   // just right of it
  EXPECT_RGB(At(40, 150), 128, 0, 0);    // tinted
  EXPECT_RGB(At(100, 240), 255, 0, 0);   // order 1 on top
  EXPECT_RGB(At(100, 60), 0, 255, 255);  // additive green over blue

  // Camera shake: moving the camera moves the world on the screen.
  cam.transform().position({1, 0, -10});
  Draw();
  EXPECT_RGB(At(160, 150), 0, 0, 255);
  EXPECT_RGB(At(130, 150), 255, 0, 0);
}

TEST_F(OffscreenTest, UnknownPicturesDrawAPlainRectangleOfTheTintAndWarnOnce) {
  MakeCamera();
  auto& sr = MakeSprite("ghost", "test/not-registered", {0, 0, 0});
  sr.color = {1, 1, 0, 1};
  Draw(3);
  EXPECT_RGB(At(100, 150), 255, 255, 0);
  int warnings = 0;
  for (const std::string& line : log.Lines())
    if (line.find("test/not-registered") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1);
}

TEST_F(OffscreenTest, ParticlesAreAdditiveDots) {
  MakeCamera({0, 0, 0, 1});
  GameObject& go = rt.CreateObject("sparks");
  auto& ps = go.AddComponent<engine::ParticleSystem>();
  ps.startSpeed = 0;
  ps.startSize = 1;  // 30 pixels across
  ps.burstCount = 2;
  ps.startLifetime = 10;
  ps.fadeOut = false;
  ps.startColor = {0.4f, 0, 0, 1};
  ps.Play();
  Draw();
  ASSERT_EQ(ps.particleCount(), 2);
  // Two dots at the same place add up.
  EXPECT_RGB(At(100, 150), 204, 0, 0);
  EXPECT_RGB(At(100, 180), 0, 0, 0);
}

TEST_F(OffscreenTest, APlayingVideoFillsTheScreenTheRightWayUp) {
  MakeCamera();
  GameObject& go = rt.CreateObject("intro");
  go.SetActive(false);
  auto& player = go.AddComponent<engine::VideoPlayer>();
  // 4x4 pixels, rows bottom-up: the lower half red, the upper half green.
  player.clip = {.name = "intro",
                 .frameCount = 30,
                 .frameRate = 30,
                 .width = 4,
                 .height = 4,
                 .generator = [](int, engine::VideoFrame& out) {
                   for (int row = 0; row < 4; ++row)
                     for (int x = 0; x < 4; ++x) {
                       std::uint8_t* p = &out.rgba[static_cast<std::size_t>((row * 4 + x) * 4)];
                       p[0] = row < 2 ? 255 : 0;
                       p[1] = row < 2 ? 0 : 255;
                       p[2] = 0;
                     }
                 }};
  go.SetActive(true);
  Draw();
  ASSERT_GE(player.frame(), 0);
  // Fitted: 200x200 pixels, centred (y 50..250).
  EXPECT_RGB(At(100, 100), 255, 0, 0);
  EXPECT_RGB(At(100, 200), 0, 255, 0);
  EXPECT_RGB(At(100, 20), 0, 0, 255);
  go.SetActive(false);
  Draw();
  EXPECT_RGB(At(100, 100), 0, 0, 255);
}

TEST_F(OffscreenTest, UiImagesTextAndFillsDrawOverTheWorld) {
  MakeCamera();
  MakeSprite("under", "test/red", {0, 3, 0});  // covers 85..115 x 225..255
  ui::Canvas& canvas = MakeCanvas();
  MakeUi("green", canvas, {100, 240}, {20, 20}).AddComponent<ui::Image>().color({0, 1, 0, 1});
  auto& pictured = MakeUi("pictured", canvas, {40, 240}, {20, 20}).AddComponent<ui::Image>();
  pictured.sprite(engine::Sprite{.name = "test/red", .width = 10, .height = 10});
  pictured.color({1, 1, 1, 0.5f});

  auto& fill = MakeUi("fill", canvas, {100, 40}, {80, 20}).AddComponent<ui::Image>();
  fill.type(ui::Image::Type::Filled);
  fill.fillMethod(ui::Image::FillMethod::Horizontal);
  fill.fillAmount(0.25f);  // 60..80 of 60..140
  fill.color({1, 1, 1, 1});

  auto& label = MakeUi("label", canvas, {100, 120}, {180, 40}).AddComponent<ui::Text>();
  label.text("WWWW");
  label.fontSize(30);
  label.alignment(ui::TextAnchor::MiddleLeft);
  label.color({1, 1, 1, 1});
  Draw();

  EXPECT_RGB(At(100, 240), 0, 255, 0);    // the image covers the sprite
  EXPECT_RGB(At(100, 252), 255, 0, 0);    // the sprite around it
  EXPECT_RGB(At(40, 240), 128, 0, 128);   // a red picture at half alpha over blue
  EXPECT_RGB(At(65, 40), 255, 255, 255);  // the filled quarter
  EXPECT_RGB(At(85, 40), 0, 0, 255);      // the rest is not drawn

  // The label: white glyph pixels inside its rectangle, starting at its left edge.
  int lit = 0, minX = kW, maxX = -1;
  for (int y = 95; y < 145; ++y)
    for (int x = 0; x < kW; ++x)
      if (At(x, y).r > 200 && At(x, y).g > 200) {
        ++lit;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  EXPECT_GT(lit, 100);
  EXPECT_GE(minX, 10);
  EXPECT_LE(minX, 16);
  const int leftAlignedMax = maxX;

  label.alignment(ui::TextAnchor::MiddleRight);
  Draw();
  minX = kW, maxX = -1;
  for (int y = 95; y < 145; ++y)
    for (int x = 0; x < kW; ++x)
      if (At(x, y).r > 200 && At(x, y).g > 200) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  EXPECT_GT(maxX, leftAlignedMax);
  EXPECT_GE(maxX, 184);
  EXPECT_LE(maxX, 190);
}

TEST_F(OffscreenTest, TextScalesWithTheCanvas) {
  MakeCamera();
  ui::Canvas& canvas = MakeCanvas();
  canvas.referenceResolution({kW * 2, kH * 2});  // scale factor 0.5
  auto& label = MakeUi("label", canvas, {200, 300}, {400, 200}).AddComponent<ui::Text>();
  label.text("H");
  label.fontSize(80);  // 40 pixels on this screen
  label.alignment(ui::TextAnchor::MiddleCenter);
  Draw();
  int top = -1, bottom = kH;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (At(x, y).r > 200) {
        top = std::max(top, y);
        bottom = std::min(bottom, y);
      }
  // A capital of a 40-pixel font is about 29 pixels tall (DejaVu's cap height is 0.73 em).
  EXPECT_NEAR(top - bottom + 1, 29, 3);
  EXPECT_NEAR((top + bottom) / 2.0, 150, 4);
}

TEST_F(OffscreenTest, AnotherScenesLabelsGoAfterItsFirstFrameAndComeBackTheSame) {
  // Two screens as scenes: a title with two labels, and a field with one. Once the field's first frame
  // is drawn, the title's labels are released; back on the title they are made again, the same pixels.
  auto title = [this](engine::Runtime&) {
    MakeCamera();
    ui::Canvas& canvas = MakeCanvas();
    for (auto [text, y] : {std::pair{"RING", 200.0f}, std::pair{"Touch to start", 100.0f}}) {
      auto& label = MakeUi(text, canvas, {100, y}, {190, 60}).AddComponent<ui::Text>();
      label.text(text);
      label.fontSize(30);
      label.alignment(ui::TextAnchor::MiddleCenter);
      label.color({1, 0.8f, 0.2f, 1});
    }
  };
  auto field = [this](engine::Runtime&) {
    MakeCamera({0, 0.3f, 0, 1});
    auto& label = MakeUi("score", MakeCanvas(), {100, 280}, {190, 30}).AddComponent<ui::Text>();
    label.text("0");
    label.fontSize(20);
  };
  rt.SetSceneList({{"title", title}, {"field", field}});
  rt.LoadSceneImmediately(0);
  Draw(3);
  const engine::Image before = frame;
  backends::sdl::SdlTextCache& labels = *rt.GetModule<backends::sdl::SdlDrawModule>()->renderer()->text();
  EXPECT_EQ(labels.size(), 2u);

  rt.LoadScene("field");
  Draw(1);  // the title's last frame; the field loads at its end
  Draw(1);  // the field's first frame
  EXPECT_EQ(labels.size(), 3u) << "kept until the new scene's first frame is drawn";
  Draw(1);
  EXPECT_EQ(labels.size(), 1u) << "the title's labels are released";

  rt.LoadScene("title");
  Draw(3);
  EXPECT_EQ(labels.size(), 2u);
  ASSERT_EQ(frame.rgba.size(), before.rgba.size());
  int differ = 0;
  for (std::size_t i = 0; i < frame.rgba.size(); ++i) differ += frame.rgba[i] != before.rgba[i];
  EXPECT_EQ(differ, 0) << "labels made again draw the same pixels";
}

TEST_F(OffscreenTest, ButtonsLookPressedAndDisabled) {
  MakeCamera();
  ui::Canvas& canvas = MakeCanvas();
  GameObject& onObj = MakeUi("on", canvas, {50, 150}, {60, 60});
  onObj.AddComponent<ui::Image>();
  onObj.AddComponent<ui::Button>();
  GameObject& offObj = MakeUi("off", canvas, {150, 150}, {60, 60});
  offObj.AddComponent<ui::Image>();
  offObj.AddComponent<ui::Button>().interactable(false);
  Draw();
  const Rgb enabled = At(50, 150), disabled = At(150, 150);
  EXPECT_RGB(enabled, 255, 255, 255);
  // Greyed (0.78) at half alpha over the blue background.
  EXPECT_RGB(disabled, 99, 99, 227);

  // Pressed through the input path: darker while the pointer is down on it.
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 50;
  down.button.y = kH - 150;
  backend->HandleEvent(down);
  Draw();
  EXPECT_TRUE(onObj.GetComponent<ui::Button>()->pressed());
  EXPECT_RGB(At(50, 150), 199, 199, 199);
  SDL_Event up = down;
  up.type = SDL_MOUSEBUTTONUP;
  backend->HandleEvent(up);
  Draw();
  EXPECT_RGB(At(50, 150), 255, 255, 255);
}

}  // namespace
}  // namespace sdltest
