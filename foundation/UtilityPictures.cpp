// Utility's picture download and screenshots. A download is a platform download whose worker also
// decodes the body, so the main loop only receives a finished picture (or the decoder's reason). The
// routine polls a slot that the main-loop answer fills; the request lives in the routine's frame, so a
// routine ended by deactivation cancels its transfer and never touches the image or the callback.
#include <atomic>
#include <memory>
#include <optional>

#include "engine/Debug.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/render/Pictures.h"
#include "engine/ui/Image.h"
#include "foundation/PictureLoaderStyle.h"
#include "foundation/TextureSprite.h"
#include "foundation/Utility.h"
#include "platform/Services.h"
#include "platform/net/Downloader.h"
#include "platform/pictures/PictureCodec.h"
#include "platform/pictures/ScreenCapture.h"

namespace rg {

namespace {

struct PictureSlot {
  bool done = false;                     // main loop only
  std::optional<engine::Image> picture;  // written by the worker before the answer is posted
  std::string refusal;                   // the decoder's reason for a body that is no picture shown
};

/// Starts the download; nullptr (and the slot done, without a picture) when the run has no downloader.
std::unique_ptr<platform::DownloadRequest> StartPictureRequest(const std::string& url,
                                                               const std::shared_ptr<PictureSlot>& slot) {
  const platform::Services& services = platform::CurrentServices();
  if (!services.downloader || !services.pictures) {
    engine::Debug::LogError(
        "Utility: no downloader or picture codec is installed, so pictures cannot be downloaded; showing "
        "the default picture");
    slot->done = true;
    return nullptr;
  }
  auto decode = [slot, codec = services.pictures](platform::Download& download,
                                                  const std::atomic<bool>& cancelled) {
    if (!download.ok()) return;
    // A cancelled request (its routine ended, the game quit) stops its decoding at the next step.
    platform::DecodedPicture decoded = codec->Decode(download.body, {.cancelled = &cancelled});
    download.body = {};  // the encoded bytes are not needed once decoded
    if (decoded.ok())
      slot->picture = std::move(decoded.picture);
    else
      slot->refusal = std::move(decoded.error);
  };
  return services.downloader->Get(
      url,
      [slot, url](const platform::Download& download) {
        slot->done = true;
        // One line for each download that shows the fallback: the transport's failure or the decoder's.
        if (!download.ok())
          engine::Debug::LogWarning("Utility: " + download.message);
        else if (!slot->refusal.empty())
          engine::Debug::LogWarning("Utility: the download of '" + url + "' is not shown: " + slot->refusal);
      },
      decode);
}

/// The UI manager of the run, which implements the style (inactive objects included, as a manager
/// that survives scene loads may sit on one).
const PictureLoaderStyle* FindStyle() {
  return engine::FindObjectOfType<PictureLoaderStyle>(true);
}

/// Sets the downloaded picture, or the default one; true for the downloaded picture.
bool ShowPicture(const engine::Ref<engine::ui::Image>& imgSource, std::optional<engine::Image>& picture) {
  if (!imgSource) return false;
  if (picture) {
    imgSource->sprite(MakeSprite(std::move(*picture), {0.0f, 0.0f}));
    return true;
  }
  if (const PictureLoaderStyle* style = FindStyle()) {
    imgSource->sprite(style->FallbackPicture());
  } else {
    engine::Debug::LogError("Utility: no UIManager, so a failed download shows no default picture");
    imgSource->sprite(engine::Sprite{});
  }
  return false;
}

engine::Ref<engine::GameObject> MakeLoader(const engine::Ref<engine::ui::Image>& imgSource) {
  const PictureLoaderStyle* style = FindStyle();
  if (!style || !imgSource) return {};
  engine::GameObject& loader =
      engine::Instantiate(style->LoaderTemplate(), engine::Vector3::zero(), engine::Quaternion::identity());
  loader.transform().SetParent(&imgSource->transform(), false);
  loader.transform().localPosition(engine::Vector3::zero());
  return loader;
}

}  // namespace

void Utility::DownloadImage(const std::string& url, engine::ui::Image& imgSource, bool displayLoader) {
  StartCoroutine("GetImage", GetImage(url, imgSource, displayLoader));
}

void Utility::DownloadImage(const std::string& url, engine::ui::Image& imgSource,
                            std::function<void(bool)> result) {
  StartCoroutine("GetImage", GetImage(url, imgSource, std::move(result)));
}

engine::Routine Utility::GetImage(std::string url, engine::Ref<engine::ui::Image> imgSource,
                                  bool displayLoader) {
  engine::Ref<engine::GameObject> loader;
  if (displayLoader) loader = MakeLoader(imgSource);
  auto slot = std::make_shared<PictureSlot>();
  std::unique_ptr<platform::DownloadRequest> request = StartPictureRequest(url, slot);
  while (!slot->done) co_await engine::NextFrame{};
  request.reset();
  if (loader) engine::Destroy(*loader);
  ShowPicture(imgSource, slot->picture);
}

engine::Routine Utility::GetImage(std::string url, engine::Ref<engine::ui::Image> imgSource,
                                  std::function<void(bool)> result) {
  auto slot = std::make_shared<PictureSlot>();
  std::unique_ptr<platform::DownloadRequest> request = StartPictureRequest(url, slot);
  while (!slot->done) co_await engine::NextFrame{};
  request.reset();
  const bool downloaded = ShowPicture(imgSource, slot->picture);
  result(downloaded);
}

void Utility::TakeScreenshot(std::function<void(std::vector<std::uint8_t>)> capturedScreen) {
  StartCoroutine("CaptureScreenshot", CaptureScreenshot(std::move(capturedScreen)));
}

void Utility::GetScreenshotSprite(std::function<void(engine::Sprite)> capturedScreen) {
  StartCoroutine("CaptureScreenshot", CaptureScreenshot(std::move(capturedScreen)));
}

namespace {

/// The last drawn frame as an RGB texture, rows bottom-up.
Texture2D ReadScreen() {
  platform::ScreenCapture* capture = platform::CurrentServices().capture;
  return Texture2D::FromImage(capture ? capture->ReadFrame() : platform::ReadClearColourFrame(),
                              TextureFormat::RGB24);
}

}  // namespace

engine::Routine Utility::CaptureScreenshot(std::function<void(std::vector<std::uint8_t>)> capturedScreen) {
  co_await engine::WaitForEndOfFrame{};
  const int width = engine::Screen::width(), height = engine::Screen::height();
  const Texture2D screen = ReadScreen();
  Texture2D texture(width / 2, height / 2, TextureFormat::RGB24);
  texture.ReadPixels(screen, {0, 0, width, height}, 0, 0);
  capturedScreen(texture.EncodeToPNG());
}

engine::Routine Utility::CaptureScreenshot(std::function<void(engine::Sprite)> capturedScreen) {
  co_await engine::WaitForEndOfFrame{};
  const int width = engine::Screen::width(), height = engine::Screen::height();
  const Texture2D screen = ReadScreen();
  Texture2D texture(width, height, TextureFormat::RGB24);
  texture.ReadPixels(screen, {0, 0, width, height}, 0, 0);
  capturedScreen(MakeSprite(texture, {0.5f, 0.5f}));
}

}  // namespace rg
