#pragma once
// A runtime with the UI and an offscreen SDL backend of 200x300 pixels (a real software renderer),
// helpers that build small scenes by hand, and pixel reads in the game's coordinates, so each
// expectation names the pixel it looks at.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "backends/sdl/SdlBackend.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Pictures.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/UI.h"
#include "platform/Log.h"
#include "platform/Services.h"

namespace sdltest {

using backends::sdl::CreateSdlBackend;
using backends::sdl::SdlBackend;
using backends::sdl::SdlMode;
using engine::Color;
using engine::GameObject;
using engine::Vector2;
namespace ui = engine::ui;

inline constexpr int kW = 200, kH = 300;

struct Rgb {
  int r, g, b;
};

inline engine::Image Solid(int w, int h, Rgb c) {
  engine::Image img{w, h, {}};
  for (int i = 0; i < w * h; ++i)
    img.rgba.insert(img.rgba.end(), {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                                     static_cast<std::uint8_t>(c.b), 255});
  return img;
}

class OffscreenTest : public ::testing::Test {
 protected:
  platform::CaptureSink log;
  platform::ScopedServices logScope{{.log = &log}};
  engine::Runtime rt;
  ui::EventSystem& events = ui::InstallUI(rt);
  std::unique_ptr<SdlBackend> backend;
  engine::Image frame;
  /// False: the software renderer draws as a GPU renderer does, into a frame texture with its layers
  /// kept as textures (set before SetUp).
  bool softwareFrame = true;

  void SetUp() override {
    engine::PictureLibrary::RegisterImage("test/red", Solid(10, 10, {255, 0, 0}));
    engine::PictureLibrary::RegisterImage("test/green", Solid(10, 10, {0, 255, 0}));
    std::string error;
    backend = CreateSdlBackend(
        rt, {.mode = SdlMode::Offscreen, .width = kW, .height = kH, .softwareFrame = softwareFrame}, error);
    ASSERT_TRUE(backend) << error;
  }

  /// A camera at the origin: 5 units above and below the centre, so 30 pixels per unit.
  engine::Camera& MakeCamera(Color background = {0, 0, 1, 1}) {
    GameObject& go = rt.CreateObject("Main Camera");
    go.tag("MainCamera");
    go.transform().position({0, 0, -10});
    auto& cam = go.AddComponent<engine::Camera>();
    cam.orthographicSize = 5;
    cam.backgroundColor = background;
    return cam;
  }

  engine::SpriteRenderer& MakeSprite(const std::string& name, const std::string& picture, engine::Vector3 at,
                                     int order = 0) {
    GameObject& go = rt.CreateObject(name);
    go.transform().position(at);
    auto& sr = go.AddComponent<engine::SpriteRenderer>();
    sr.sprite = engine::Sprite{.name = picture, .width = 10, .height = 10, .pixelsPerUnit = 10};
    sr.sortingOrder = order;
    return sr;
  }

  /// A canvas whose units are pixels (its reference is the screen).
  ui::Canvas& MakeCanvas() {
    GameObject& go = rt.CreateObject("Canvas");
    auto& canvas = go.AddComponent<ui::Canvas>();
    canvas.referenceResolution({kW, kH});
    return canvas;
  }

  /// A UI object centred at `center` (pixels from the lower-left corner) of `size`.
  GameObject& MakeUi(const std::string& name, ui::Canvas& canvas, Vector2 center, Vector2 size) {
    GameObject& go = ui::CreateUiObject(name, &canvas.transform());
    auto& r = *go.GetComponent<ui::RectTransform>();
    r.anchorMin({0, 0});
    r.anchorMax({0, 0});
    r.sizeDelta(size);
    r.anchoredPosition(center);
    return go;
  }

  void Draw(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      ASSERT_TRUE(backend->PumpEvents());
      rt.Frame(backend->NextFrameTime());
      backend->AfterFrame();
    }
    std::string error;
    ASSERT_TRUE(backend->CaptureFrame(frame, error)) << error;
  }

  /// The pixel at engine screen point (x, y): lower-left origin, as the game sees the screen.
  Rgb At(int x, int y) const {
    const int row = kH - 1 - y;
    const std::size_t i = (static_cast<std::size_t>(row) * kW + static_cast<std::size_t>(x)) * 4;
    return {frame.rgba[i], frame.rgba[i + 1], frame.rgba[i + 2]};
  }
};

/// For tests run with the software frame (true) and with layers kept as textures (false), the path a
/// renderer on a GPU takes: INSTANTIATE_TEST_SUITE_P(Frames, Suite, ::testing::Bool(), FrameName).
inline std::string FrameName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "SoftwareFrame" : "TextureLayers";
}

#define EXPECT_RGB(actual, R, G, B)      \
  do {                                   \
    const Rgb px_ = (actual);            \
    EXPECT_NEAR(px_.r, R, 3) << "red";   \
    EXPECT_NEAR(px_.g, G, 3) << "green"; \
    EXPECT_NEAR(px_.b, B, 3) << "blue";  \
  } while (0)

}  // namespace sdltest
