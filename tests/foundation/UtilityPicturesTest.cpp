// Picture downloads against a real HTTP server on loopback, in the booted game (its UIManager, its
// main-loop pump), and screenshots in a plain headless runtime.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <thread>

#include "engine/MainLoop.h"
#include "engine/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Pictures.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "foundation/TextureSprite.h"
#include "foundation/Utility.h"
#include "platform/net/Downloader.h"
#include "platform/pictures/PictureCodec.h"
#include "platform/pictures/ScreenCapture.h"
#include "screens/UIManager.h"
#include "support/FoundationTestSupport.h"
#include "support/GameHarness.h"
#include "support/PictureFiles.h"
#include "support/TestHttpServer.h"

namespace {

using testsupport::GameHarness;
using testsupport::TestHttpServer;

// Copies the bytes by range, so zero bytes inside a PNG do not cut the body short.
std::string Bytes(const std::vector<std::uint8_t>& v) {
  return {v.begin(), v.end()};
}

/// The pixel at (x, y), y up, of a registered picture (stored top row first).
rg::Color32 PixelOf(const std::string& sprite, int x, int y) {
  // An unknown picture or a point outside it gives transparent black, so a check for an opaque
  // colour fails instead of reading past the pixels.
  const engine::Image* image = engine::PictureLibrary::Find(sprite);
  if (!image || x < 0 || y < 0 || x >= image->width || y >= image->height) return {0, 0, 0, 0};
  // The row is flipped because y counts from the bottom while storage starts at the top. In a 3x2
  // picture, (0, 0) is pixel (2 - 1 - 0) * 3 + 0 = 3 and starts at byte 12.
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

/// The booted game with a test server and a downloader of short limits.
class DownloadInGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The game has to exist first: the downloader is built on its loop, and the UIManager and the
    // utility fetched below belong to it.
    harness = std::make_unique<GameHarness>();
    // Short limits, so that the failures below end quickly.
    downloader = platform::MakePlatformDownloader(
        harness->services().Loop(), platform::DownloadLimits{.connectTimeoutMs = 2000,
                                                             .totalTimeoutMs = 1500,
                                                             .maxRedirects = 3,
                                                             .maxBytes = std::size_t{64} * 1024});
    // Starts from the services now in force and replaces only the downloader, so the rest of the
    // game's services stay as they were.
    platform::Services services = platform::CurrentServices();
    services.downloader = downloader.get();
    installed = std::make_unique<platform::ScopedServices>(services);
    ui = rg::UIManager::Instance.Get();
    ASSERT_NE(ui, nullptr);
    utility = rg::Utility::Instance();
    ASSERT_NE(utility, nullptr);
    image = &engine::GameObject::Create("downloadTarget").AddComponent<engine::ui::Image>();
    image->transform().position({300, 400, 0});

    // The paths below are matched to the limits above: /hang runs into the total time-out of 1.5
    // s, /loop exceeds three redirects, and the 200 KiB bodies exceed the 64 KiB allowed. The
    // picture is encoded here, before any test can put in a codec of its own.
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
  // The order matters. The game goes first, so its routines end while the downloader they use
  // still exists. The installed services hold a plain pointer to the downloader, so they go before
  // it, and the server stays up until no one can ask it for anything.
  void TearDown() override {
    harness.reset();
    installed.reset();
    downloader.reset();
    server.Stop();
  }

  /// Runs frames (with real time passing for the worker) until the condition holds; false after 10 s.
  bool RunUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      // A frame runs before the condition is first tested, so even a condition that already holds
      // costs one frame. The deadline is in real time, because the network worker does not advance
      // with the game's frames.
      harness->RunFrames(1);
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // A count of 0 means that no download routine is left, whether it succeeded or failed. Tests
  // that pass no callback wait for this.
  int Downloads() const { return utility->RunningCoroutines("GetImage"); }

  TestHttpServer server;
  std::unique_ptr<GameHarness> harness;
  std::unique_ptr<platform::Downloader> downloader;
  std::unique_ptr<platform::ScopedServices> installed;
  rg::UIManager* ui = nullptr;
  rg::Utility* utility = nullptr;
  engine::ui::Image* image = nullptr;
};

/// The same, with a fallback and a loader of the test's own, to see exactly what the toolbox does.
class PictureDownloadTest : public DownloadInGameTest {
 protected:
  void SetUp() override {
    // The base must run first, because ui is null until then.
    DownloadInGameTest::SetUp();
    // This sprite has a name but no registered picture behind it. The tests recognise it by the
    // name alone and never read its pixels.
    ui->spDefaultImage = engine::Sprite{.name = "fallbackPicture", .width = 8, .height = 8};
    ui->downloadImageLoaderTemplate = engine::Prefab("downloadLoader", [](engine::GameObject& root) {
      root.transform().localPosition({50, 60, 0});  // the copy must be put at the image's origin
    });
  }
};

TEST_F(PictureDownloadTest, AGoodPictureShowsWholeWithALowerLeftPivotAndTheLoaderComesAndGoes) {
  // The loader is checked right after this call, with no frame between, so it has to be created by
  // the call itself.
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
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the name begins with this prefix.
  EXPECT_EQ(shown.name.rfind("texture:", 0), 0u);
  ASSERT_TRUE(engine::PictureLibrary::Has(shown.name))
      << "the renderer finds the picture by the sprite's name";
  // The red pixel was set at (0, 0), the lower left. If encoding or decoding turned the rows over,
  // it would show up at (0, 1) and this check would find the fill colour.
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
    // Remembers where the log stands, so only lines of this case are counted. This matters because
    // one address can be part of another: /huge is also found in /huge-unsized.
    const std::size_t linesBefore = harness->LogLines().size();
    // Puts a different sprite back before each case; otherwise the fallback left by the case
    // before would pass the check even if nothing were set.
    image->sprite(engine::Sprite{.name = "before", .width = 1, .height = 1});
    std::vector<bool> calls;
    utility->DownloadImage(url, *image, [&](bool ok) {
      EXPECT_EQ(image->sprite().name, "fallbackPicture") << "the picture is set before the callback";
      calls.push_back(ok);
    });
    ASSERT_TRUE(RunUntil([&] { return !calls.empty(); })) << url;
    // Two more frames give a second, wrong callback the chance to arrive before the calls are
    // compared with exactly one false.
    harness->RunFrames(2);
    EXPECT_EQ(calls, std::vector<bool>{false}) << url;
    EXPECT_EQ(image->sprite().name, "fallbackPicture") << url;
    // One warning names the address and why: the transport's failure or the decoder's refusal.
    const std::vector<std::string> lines = harness->LogLines();
    std::vector<std::string> told;
    for (std::size_t i = linesBefore; i < lines.size(); ++i)
      if (lines[i].find(url) != std::string::npos) told.push_back(lines[i]);
    ASSERT_EQ(told.size(), 1u) << url;
    EXPECT_EQ(told[0].rfind("Utility: ", 0), 0u) << told[0];
    EXPECT_TRUE(told[0].find("Cannot download '" + url + "': ") != std::string::npos ||
                told[0].find("is not shown: not a PNG or JPEG picture") != std::string::npos)
        << told[0];
  }
  // The loop accepts any reason after the address. These checks pin the wording for an HTTP
  // status, a time-out and a body over the size limit.
  EXPECT_TRUE(harness->LogContains("Cannot download '" + server.Url("/missing.png") +
                                   "': the server answered HTTP 404"));
  EXPECT_TRUE(harness->LogContains("Cannot download '" + server.Url("/hang") + "': timed out"));
  EXPECT_TRUE(harness->LogContains("Cannot download '" + server.Url("/huge") + "': the body is larger than"));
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
  // Both requests must have reached the server before the utility is switched off, so that running
  // downloads are cancelled and not ones that have yet to start.
  ASSERT_TRUE(RunUntil([&] { return server.RequestCount() == 2; }));
  utility->gameObject().SetActive(false);
  EXPECT_EQ(Downloads(), 0);
  harness->RunSeconds(0.5);
  EXPECT_FALSE(called);
  // Only the first of the two downloads asked for a loader, since the callback form makes none, so
  // one child is the full count.
  EXPECT_EQ(image->transform().childCount(), 1) << "a stopped download leaves its loader in place";
  EXPECT_EQ(image->sprite().name, "") << "and never touches the picture";
}

/// A picture that takes long to decode: the codec runs until its decoding is cancelled, or 20 s.
class SlowCodec final : public platform::PictureCodec {
 public:
  platform::DecodedPicture Decode(std::span<const std::uint8_t>,
                                  const platform::DecodeLimits& limits) const override {
    decoding = true;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Without a cancel flag the loop can end only by the 20 s limit. That limit keeps a missing
    // cancellation from hanging the test run for good.
    while (!(limits.cancelled && limits.cancelled->load()) && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Records which of the two ways out was taken, so that the test can tell a cancelled decoding
    // from one that ran its full time.
    cancelled = limits.cancelled && limits.cancelled->load();
    return {.picture = {}, .error = "picture decoding cancelled"};
  }
  platform::EncodedPicture Encode(const platform::PixelRows&) const override { return {}; }

  // Decode is const, so the flags it sets are mutable. They are atomic because the test reads them
  // while Decode is still running.
  mutable std::atomic<bool> decoding{false}, cancelled{false};
};

TEST_F(PictureDownloadTest, QuittingDuringADecodeCancelsItAndWaitsForNothing) {
  SlowCodec codec;
  platform::Services services = platform::CurrentServices();
  services.pictures = &codec;
  // Declared after the codec, so it is destroyed before the codec it points to. It covers only
  // this test's body and is gone before TearDown removes the fixture's own services.
  platform::ScopedServices slow(services);
  bool called = false;
  utility->DownloadImage(server.Url("/picture.png"), *image, [&](bool) { called = true; });
  ASSERT_TRUE(RunUntil([&] { return codec.decoding.load(); }));
  // TearDown resets the harness again, which does nothing on an empty pointer. The codec writes
  // its cancelled flag as it leaves its loop, so finding it set right after this line shows that
  // the decoding had stopped before the reset returned.
  harness.reset();  // the game quits: its routines end and their requests with them
  EXPECT_TRUE(codec.cancelled) << "the quit waited for the decoding to end by itself";
  EXPECT_FALSE(called);
}

TEST_F(PictureDownloadTest, APictureBeyondTheDecodersLimitsShowsTheFallbackWithItsReason) {
  // The body is the small sample PNG made to claim 5000 by 6000 pixels, so it passes the
  // download's size limit and is refused only by the decoder.
  server.Add("/giant.png",
             TestHttpServer::Respond(
                 "200 OK", Bytes(testsupport::PngClaimingSize(SamplePicture().EncodeToPNG(), 5000, 6000))));
  std::vector<bool> calls;
  utility->DownloadImage(server.Url("/giant.png"), *image, [&](bool ok) { calls.push_back(ok); });
  ASSERT_TRUE(RunUntil([&] { return !calls.empty(); }));
  EXPECT_EQ(calls, std::vector<bool>{false});
  EXPECT_EQ(image->sprite().name, "fallbackPicture");
  // The escape takes exactly four hex digits, so the 6000 after it is plain text and the message
  // reads as width, multiplication sign, height.
  EXPECT_TRUE(harness->LogContains("picture too large: 5000\u00D76000"));
  EXPECT_EQ(rg::LivePictureCount(), 0u);
}

TEST_F(PictureDownloadTest, ADownloadedPicturesPixelsGoWithItsObjectOrItsNextPicture) {
  // 4000x3000 of one colour: 46 MiB of pixels from a small file.
  rg::Texture2D large(4000, 3000, rg::TextureFormat::RGB24);
  large.Fill({30, 60, 90, 255});
  // The body must stay within the downloader's 64 KiB. One flat colour compresses well enough for
  // that, although the decoded pixels take 4000 * 3000 * 4 = 48,000,000 bytes.
  server.Add("/large.png", TestHttpServer::Respond("200 OK", Bytes(large.EncodeToPNG())));
  const std::size_t before = rg::LivePictureCount();

  bool done = false;
  // A failed download leaves done false, so the wait below runs out and fails the test instead of
  // going on with the fallback.
  utility->DownloadImage(server.Url("/large.png"), *image, [&](bool ok) { done = ok; });
  ASSERT_TRUE(RunUntil([&] { return done; }));
  // Keeps the name as plain text, which does not hold the picture itself, so the library can be
  // asked about it after the sprite has been replaced.
  const std::string first = image->sprite().name;
  ASSERT_EQ(image->sprite().width, 4000);
  EXPECT_EQ(rg::LivePictureCount(), before + 1);
  EXPECT_TRUE(engine::PictureLibrary::Has(first));

  // A second download into the same image: the first picture goes, the second stays.
  done = false;
  utility->DownloadImage(server.Url("/picture.png"), *image, [&](bool ok) { done = ok; });
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(rg::LivePictureCount(), before + 1);
  EXPECT_FALSE(engine::PictureLibrary::Has(first)) << "the large picture's pixels are gone";
  const std::string second = image->sprite().name;

  // A copy of the sprite held elsewhere keeps the picture past the image.
  engine::Sprite kept = image->sprite();
  engine::Destroy(image->gameObject());
  harness->RunFrames(1);
  EXPECT_EQ(rg::LivePictureCount(), before + 1);
  kept = {};
  EXPECT_EQ(rg::LivePictureCount(), before);
  EXPECT_FALSE(engine::PictureLibrary::Has(second));
}

TEST_F(DownloadInGameTest, TheGamesOwnLoaderTurnsWhileASlowDownloadRunsAndItsPlaceholderShowsAFailure) {
  server.Add("/slow.png", TestHttpServer::Slow(
                              400, TestHttpServer::Respond("200 OK", Bytes(SamplePicture().EncodeToPNG()))));
  engine::GameObject* menu = engine::GameObject::Find("panelMenu");
  ASSERT_NE(menu, nullptr);
  // Uses the plain fixture, so the loader and the fallback are the ones the game set up itself.
  // The image is put under the menu panel so that its loader is active in the hierarchy.
  auto& onScreen =
      engine::ui::CreateUiObject("downloadOnMenu", &menu->transform()).AddComponent<engine::ui::Image>();

  utility->DownloadImage(server.Url("/slow.png"), onScreen);
  ASSERT_EQ(onScreen.transform().childCount(), 1);
  engine::GameObject& loader = onScreen.transform().GetChild(0)->gameObject();
  EXPECT_TRUE(loader.activeInHierarchy());
  const auto* loaderImage = loader.GetComponent<engine::ui::Image>();
  ASSERT_NE(loaderImage, nullptr) << "the loader is a picture on the screen";
  EXPECT_NE(engine::PictureLibrary::Find(loaderImage->sprite().name), nullptr)
      << "one of the game's own pictures: " << loaderImage->sprite().name;
  const float angle = loader.transform().eulerAngles().z;
  harness->RunFrames(5);
  EXPECT_NE(loader.transform().eulerAngles().z, angle) << "it turns while the download runs";
  ASSERT_TRUE(RunUntil([&] { return Downloads() == 0; }));
  harness->RunFrames(1);
  EXPECT_EQ(onScreen.transform().childCount(), 0);
  EXPECT_EQ(onScreen.sprite().width, 3);

  bool called = false;
  utility->DownloadImage(server.Url("/missing.png"), onScreen, [&](bool) { called = true; });
  ASSERT_TRUE(RunUntil([&] { return called; }));
  const engine::Image* placeholder = engine::PictureLibrary::Find(onScreen.sprite().name);
  ASSERT_NE(placeholder, nullptr) << "the fallback is a real picture: " << onScreen.sprite().name;
  EXPECT_GT(placeholder->width, 0);
}

// --- screenshots (headless: the clear colour) ---

class ScreenshotTest : public testsupport::FoundationTest {
 protected:
  ScreenshotTest() {
    // Both sides are odd on purpose of the check on halving: whole-number division turns 641x481
    // into 320x240, while the sprite keeps the full size.
    engine::InstallScreen(rt).SetSize(641, 481);
    utility = rg::Utility::Instance();
  }
  rg::Utility* utility = nullptr;
};

TEST_F(ScreenshotTest, BytesAreAHalfSizePngAndTheSpriteIsTheWholeScreenWithACentrePivot) {
  engine::Camera& camera = engine::GameObject::Create("Main Camera").AddComponent<engine::Camera>();
  camera.gameObject().tag("MainCamera");
  camera.backgroundColor = engine::Color(0, 1, 0, 1);

  // An empty optional means that the callback has not run, which a plain vector could not tell
  // from a callback with no bytes.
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
  struct Striped final : platform::ScreenCapture {
    engine::Image ReadFrame() override {
      engine::Image frame{engine::Screen::width(), engine::Screen::height(), {}};
      for (int row = 0; row < frame.height; ++row) {  // top row first
        // Each pixel carries its own position in red and green, so a shifted, scaled or flipped
        // copy shows at once. The values wrap at 256: x = 319 is stored as 63.
        const int y = frame.height - 1 - row;
        for (int x = 0; x < frame.width; ++x)
          frame.rgba.insert(frame.rgba.end(),
                            {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255});
      }
      return frame;
    }
  } striped;
  platform::Services services = platform::CurrentServices();
  services.capture = &striped;
  auto installed = std::make_unique<platform::ScopedServices>(services);
  std::optional<std::vector<std::uint8_t>> png;
  utility->TakeScreenshot([&](std::vector<std::uint8_t> bytes) { png = std::move(bytes); });
  rt.Frame(1.0f / 60);
  // The capture is read during the frame above, so the services can be put back before the PNG is
  // examined.
  installed.reset();
  ASSERT_TRUE(png);
  rg::Texture2D decoded;
  ASSERT_TRUE(decoded.LoadImage(*png));
  // The half-size texture holds the lower-left part of the screen, pixel for pixel.
  EXPECT_EQ(decoded.GetPixel(100, 50), (rg::Color32{100, 50, 7, 255}));
  EXPECT_EQ(decoded.GetPixel(319, 239), (rg::Color32{63, 239, 7, 255}));
  EXPECT_FALSE(log.Contains("nothing is drawn in a headless run"));
}

TEST_F(ScreenshotTest, ABackendsFrameIsReadAndAFailedReadFallsBackToTheClearColour) {
  struct Drawing final : engine::HeadlessBackend {
    bool fail = false;
    bool Draws() const override { return true; }
    bool CaptureFrame(engine::Image& out, std::string& error) override {
      if (fail) {
        error = "the window is closed";
        return false;
      }
      out.width = engine::Screen::width();
      out.height = engine::Screen::height();
      // The whole frame starts at zero, alpha included; only the top-left pixel is then made
      // opaque red. With y counted upward, that pixel is (0, 480) on a screen 481 high.
      out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
      out.rgba[0] = 200;  // the top-left pixel, red
      out.rgba[3] = 255;
      return true;
    }
  } backend;
  platform::BackendScreenCapture capture(backend);
  platform::Services services = platform::CurrentServices();
  services.capture = &capture;
  platform::ScopedServices installed(services);
  std::optional<engine::Sprite> sprite;
  utility->GetScreenshotSprite([&](engine::Sprite s) { sprite = std::move(s); });
  rt.Frame(1.0f / 60);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(PixelOf(sprite->name, 0, 480), (rg::Color32{200, 0, 0, 255}));
  EXPECT_EQ(PixelOf(sprite->name, 0, 0), (rg::Color32{0, 0, 0, 255}))
      << "alpha is opaque: the texture is RGB";

  backend.fail = true;
  // Clears the earlier result, so the check below can pass only if the failed read still delivers
  // a sprite. The width shows that this substitute has the full screen size too.
  sprite.reset();
  utility->GetScreenshotSprite([&](engine::Sprite s) { sprite = std::move(s); });
  rt.Frame(1.0f / 60);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->width, 641);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Screen capture failed: the window is closed"));
}

}  // namespace
