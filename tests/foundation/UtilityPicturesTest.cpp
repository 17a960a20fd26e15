// Picture downloads against a real HTTP server on loopback, in the booted game (its UIManager, its
// main-loop pump), and screenshots in a plain headless runtime.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "FoundationTestSupport.h"
#include "TestHttpServer.h"
#include "engine/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Pictures.h"
#include "engine/ui/Image.h"
#include "foundation/ScreenCapture.h"
#include "foundation/Utility.h"
#include "foundation/WebRequest.h"
#include "screens/UIManager.h"
#include "support/GameHarness.h"

namespace {

using testsupport::GameHarness;
using testsupport::TestHttpServer;

std::string Bytes(const std::vector<std::uint8_t>& v) {
  return {v.begin(), v.end()};
}

/// The pixel at (x, y), y up, of a registered picture (stored top row first).
rg::Color32 PixelOf(const std::string& sprite, int x, int y) {
  const engine::Image* image = engine::PictureLibrary::Find(sprite);
  if (!image || x < 0 || y < 0 || x >= image->width || y >= image->height) return {0, 0, 0, 0};
  const std::size_t i = (static_cast<std::size_t>(image->height - 1 - y) * image->width + x) * 4;
  return {image->rgba[i], image->rgba[i + 1], image->rgba[i + 2], image->rgba[i + 3]};
}

/// A 3x2 picture with a distinct colour in its lower-left pixel.
rg::Texture2D SamplePicture() {
  rg::Texture2D t(3, 2, rg::TextureFormat::RGBA32);
  t.Fill({10, 20, 30, 255});
  t.SetPixel(0, 0, {255, 0, 0, 255});
  return t;
}

class PictureDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rg::WebRequest::SetDefaultLimits({.connectTimeoutMs = 2000,
                                      .totalTimeoutMs = 1500,
                                      .maxRedirects = 3,
                                      .maxBytes = std::size_t{64} * 1024});
    harness = std::make_unique<GameHarness>();
    ui = rg::UIManager::Instance.Get();
    ASSERT_NE(ui, nullptr);
    ui->spDefaultImage = engine::Sprite{.name = "fallbackPicture", .width = 8, .height = 8};
    ui->downloadImageLoaderTemplate = engine::Prefab("downloadLoader", [](engine::GameObject& root) {
      root.transform().localPosition({50, 60, 0});  // the copy must be put at the image's origin
    });
    utility = rg::Utility::Instance();
    ASSERT_NE(utility, nullptr);
    image = &engine::GameObject::Create("downloadTarget").AddComponent<engine::ui::Image>();
    image->transform().position({300, 400, 0});

    server.Add("/picture.png", TestHttpServer::Respond("200 OK", Bytes(SamplePicture().EncodeToPNG()),
                                                       "Content-Type: image/png\r\n"));
    server.Add("/moved", TestHttpServer::Respond("302 Found", "", "Location: /picture.png\r\n"));
    server.Add("/missing.png", TestHttpServer::Respond("404 Not Found", "gone"));
    server.Add("/text",
               TestHttpServer::Respond("200 OK", "this is no picture", "Content-Type: text/plain\r\n"));
    server.Add("/hang", TestHttpServer::Hang());
    server.Add("/loop", TestHttpServer::Respond("302 Found", "", "Location: /loop\r\n"));
    server.Add("/huge", TestHttpServer::Respond("200 OK", std::string(std::size_t{200} * 1024, 'x')));
    server.Add("/huge-unsized",
               TestHttpServer::Respond("200 OK", std::string(std::size_t{200} * 1024, 'x'), "", false));
  }
  void TearDown() override {
    harness.reset();
    server.Stop();
    rg::WebRequest::SetDefaultLimits({});
  }

  /// Runs frames (with real time passing for the worker) until the condition holds; false after 10 s.
  bool RunUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      harness->RunFrames(1);
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  int Downloads() const { return utility->RunningCoroutines("GetImage"); }

  TestHttpServer server;
  std::unique_ptr<GameHarness> harness;
  rg::UIManager* ui = nullptr;
  rg::Utility* utility = nullptr;
  engine::ui::Image* image = nullptr;
};

TEST_F(PictureDownloadTest, AGoodPictureShowsWholeWithALowerLeftPivotAndTheLoaderComesAndGoes) {
  utility->DownloadImage(server.Url("/picture.png"), *image);
  ASSERT_EQ(image->transform().childCount(), 1) << "the loader sits under the image while it downloads";
  engine::Transform* loader = image->transform().GetChild(0);
  EXPECT_EQ(loader->gameObject().name(), "downloadLoader(Clone)");
  EXPECT_EQ(loader->localPosition(), engine::Vector3(0, 0, 0));

  ASSERT_TRUE(RunUntil([&] { return Downloads() == 0; }));
  harness->RunFrames(1);
  EXPECT_EQ(image->transform().childCount(), 0) << "the loader is destroyed when the download ends";

  const engine::Sprite& shown = image->sprite();
  EXPECT_EQ(shown.width, 3);
  EXPECT_EQ(shown.height, 2);
  EXPECT_EQ(shown.pivot, engine::Vector2(0, 0));
  EXPECT_EQ(shown.name.rfind("texture:", 0), 0u);
  ASSERT_TRUE(engine::PictureLibrary::Has(shown.name))
      << "the renderer finds the picture by the sprite's name";
  EXPECT_EQ(PixelOf(shown.name, 0, 0), (rg::Color32{255, 0, 0, 255})) << "rows keep their order through PNG";
  EXPECT_EQ(PixelOf(shown.name, 2, 1), (rg::Color32{10, 20, 30, 255}));
}

TEST_F(PictureDownloadTest, WithoutTheLoaderNoCopyIsMadeAndARedirectIsFollowed) {
  utility->DownloadImage(server.Url("/moved"), *image, false);
  EXPECT_EQ(image->transform().childCount(), 0);
  ASSERT_TRUE(RunUntil([&] { return Downloads() == 0; }));
  EXPECT_EQ(image->sprite().width, 3);
}

TEST_F(PictureDownloadTest, EveryFailureShowsTheFallbackAndCallsBackFalseOnce) {
  const std::string cases[] = {
      server.Url("/missing.png"),        // HTTP 404
      server.Url("/text"),               // a body that is no picture
      server.Url("/hang"),               // accepted, never answered: the total time-out
      server.Url("/loop"),               // a redirect loop
      server.Url("/huge"),               // larger than the size limit, said up front
      server.Url("/huge-unsized"),       // larger than the size limit, found while reading
      "http://127.0.0.1:1/refused.png",  // nobody listens
      "file:///etc/hostname",            // not http or https
      "not a url",
  };
  for (const std::string& url : cases) {
    image->sprite(engine::Sprite{.name = "before", .width = 1, .height = 1});
    std::vector<bool> calls;
    utility->DownloadImage(url, *image, [&](bool ok) {
      EXPECT_EQ(image->sprite().name, "fallbackPicture") << "the picture is set before the callback";
      calls.push_back(ok);
    });
    ASSERT_TRUE(RunUntil([&] { return !calls.empty(); })) << url;
    harness->RunFrames(2);
    EXPECT_EQ(calls, std::vector<bool>{false}) << url;
    EXPECT_EQ(image->sprite().name, "fallbackPicture") << url;
  }
  EXPECT_FALSE(harness->LogContains("Cannot download")) << "a failed download is not logged";
}

TEST_F(PictureDownloadTest, TheCallbackFormReportsTrueAfterThePictureIsSet) {
  std::vector<bool> calls;
  utility->DownloadImage(server.Url("/picture.png"), *image, [&](bool ok) {
    EXPECT_EQ(image->sprite().width, 3);
    calls.push_back(ok);
  });
  EXPECT_EQ(image->transform().childCount(), 0) << "the callback form shows no loader";
  ASSERT_TRUE(RunUntil([&] { return !calls.empty(); }));
  harness->RunFrames(2);
  EXPECT_EQ(calls, std::vector<bool>{true});
}

TEST_F(PictureDownloadTest, DeactivatingTheUtilityCancelsTheDownloadAndNeverCallsBack) {
  bool called = false;
  utility->DownloadImage(server.Url("/hang"), *image, true);
  utility->DownloadImage(server.Url("/hang"), *image, [&](bool) { called = true; });
  ASSERT_TRUE(RunUntil([&] { return server.RequestCount() == 2; }));
  utility->gameObject().SetActive(false);
  EXPECT_EQ(Downloads(), 0);
  harness->RunSeconds(0.5);
  EXPECT_FALSE(called);
  EXPECT_EQ(image->transform().childCount(), 1) << "a stopped download leaves its loader in place";
  EXPECT_EQ(image->sprite().name, "") << "and never touches the picture";
}

// --- screenshots (headless: the clear colour) ---

class ScreenshotTest : public testsupport::FoundationTest {
 protected:
  ScreenshotTest() {
    engine::InstallScreen(rt).SetSize(641, 481);
    utility = rg::Utility::Instance();
  }
  rg::Utility* utility = nullptr;
};

TEST_F(ScreenshotTest, BytesAreAHalfSizePngAndTheSpriteIsTheWholeScreenWithACentrePivot) {
  engine::Camera& camera = engine::GameObject::Create("Main Camera").AddComponent<engine::Camera>();
  camera.gameObject().tag("MainCamera");
  camera.backgroundColor = engine::Color(0, 1, 0, 1);

  std::optional<std::vector<std::uint8_t>> png;
  std::optional<engine::Sprite> sprite;
  utility->TakeScreenshot([&](std::vector<std::uint8_t> bytes) { png = std::move(bytes); });
  utility->GetScreenshotSprite([&](engine::Sprite s) { sprite = std::move(s); });
  EXPECT_FALSE(png || sprite) << "the capture waits for the end of the frame";
  rt.Frame(1.0f / 60);
  ASSERT_TRUE(png && sprite);

  rg::Texture2D decoded;
  ASSERT_TRUE(decoded.LoadImage(*png));
  EXPECT_EQ(decoded.width(), 320);
  EXPECT_EQ(decoded.height(), 240);
  EXPECT_EQ(decoded.GetPixel(5, 5), (rg::Color32{0, 255, 0, 255})) << "the clear colour of the camera";

  EXPECT_EQ(sprite->width, 641);
  EXPECT_EQ(sprite->height, 481);
  EXPECT_EQ(sprite->pivot, engine::Vector2(0.5f, 0.5f));
  EXPECT_EQ(PixelOf(sprite->name, 640, 480), (rg::Color32{0, 255, 0, 255}));
  EXPECT_TRUE(log.Contains("nothing is drawn in a headless run"));
}

TEST_F(ScreenshotTest, AnInstalledCaptureIsReadInsteadOfTheHeadlessOne) {
  struct Striped final : rg::ScreenCapture {
    rg::Texture2D ReadScreen() override {
      rg::Texture2D t(engine::Screen::width(), engine::Screen::height(), rg::TextureFormat::RGB24);
      for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x)
          t.SetPixel(x, y, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255});
      return t;
    }
  } striped;
  rg::InstallScreenCapture(&striped);
  std::optional<std::vector<std::uint8_t>> png;
  utility->TakeScreenshot([&](std::vector<std::uint8_t> bytes) { png = std::move(bytes); });
  rt.Frame(1.0f / 60);
  rg::InstallScreenCapture(nullptr);
  ASSERT_TRUE(png);
  rg::Texture2D decoded;
  ASSERT_TRUE(decoded.LoadImage(*png));
  // The half-size texture holds the lower-left part of the screen, pixel for pixel.
  EXPECT_EQ(decoded.GetPixel(100, 50), (rg::Color32{100, 50, 7, 255}));
  EXPECT_EQ(decoded.GetPixel(319, 239), (rg::Color32{63, 239, 7, 255}));
  EXPECT_FALSE(log.Contains("nothing is drawn in a headless run"));
}

TEST_F(ScreenshotTest, ARendererFrameReaderIsConvertedAndAFailedReadFallsBackToTheClearColour) {
  bool fail = false;
  rg::CallbackScreenCapture capture([&](engine::Image& out, std::string& error) {
    if (fail) {
      error = "the window is closed";
      return false;
    }
    out.width = engine::Screen::width();
    out.height = engine::Screen::height();
    out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    out.rgba[0] = 200;  // the top-left pixel, red
    out.rgba[3] = 255;
    return true;
  });
  rg::InstallScreenCapture(&capture);
  std::optional<engine::Sprite> sprite;
  utility->GetScreenshotSprite([&](engine::Sprite s) { sprite = std::move(s); });
  rt.Frame(1.0f / 60);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(PixelOf(sprite->name, 0, 480), (rg::Color32{200, 0, 0, 255}));
  EXPECT_EQ(PixelOf(sprite->name, 0, 0), (rg::Color32{0, 0, 0, 255}))
      << "alpha is opaque: the texture is RGB";

  fail = true;
  sprite.reset();
  utility->GetScreenshotSprite([&](engine::Sprite s) { sprite = std::move(s); });
  rt.Frame(1.0f / 60);
  rg::InstallScreenCapture(nullptr);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->width, 641);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Screen capture failed: the window is closed"));
}

}  // namespace
