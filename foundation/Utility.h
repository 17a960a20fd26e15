#pragma once
/// Utility: the foundation's toolbox component, one per run (Utility::Instance(), Singleton.h).
///
/// Motion and timers. Each starter starts a routine on the Utility object and returns; the routine's
/// first step runs inside the starter, later steps once a frame (moves, scales) or once a second of
/// game time (timers). Nothing stops a routine but its own rule, or the deactivation or destruction
/// of the Utility object; overlapping routines on one target all keep writing. A routine whose target
/// was destroyed ends at its next step.
///  - MoveObject: progress i grows by frameTime / time each frame, starting in the first frame, and the
///    world position is Lerp(from, to, i) (clamped); it ends after the write with i >= 1 (exactly at to).
///  - ScaleObject: local scale Lerp(original, destination, elapsed / time), elapsed starting at 0; it
///    ends once elapsed exceeds time, so the last write can fall short of the destination.
///  - A time of zero or less: the move or scale writes its end value once and ends.
///  - StartCountdownTimer(label, n): n, n-1, ... 1 a second apart (the label keeps the 1; nothing for
///    n <= 0). StartTimer(label, n): 1, 2, ... n a second apart. Values as foundation/NumberText.h writes
///    them (whole numbers whole).
///
/// Pictures (UtilityPictures.cpp). DownloadImage fetches the address through the run's downloader
/// (platform/net/Downloader.h: time-outs, size limit, bounded redirects, http and https only) and
/// decodes PNG or JPEG in its background with the run's picture codec (platform/pictures/PictureCodec.h:
/// at most 8192 pixels a side and 64 MiB of pixels); the answer comes back on the main loop and the
/// routine resumes in the next frame. While it runs, a copy of the loader template of the run's
/// PictureLoaderStyle (the UI manager) sits under the image at local (0, 0, 0) (unless displayLoader is
/// false); it is destroyed when the download ends. Success: the image shows the whole picture with its
/// pivot at the lower-left corner. Any failure: the image shows the style's fallback picture and one
/// warning says why, nothing is retried: a failed request logs the downloader's line ("Cannot download
/// 'URL': the server answered HTTP 404"), a body that the codec refuses its reason ("picture too large:
/// 9000×9000"). A routine that ends (its object deactivated, the game quitting) cancels its transfer
/// and its decoding at once. The callback form calls `result` once, after the picture is set:
/// true for the download, false for the fallback. A downloaded picture lives while a sprite holds it
/// (TextureSprite.h): its pixels go with the image's next picture or with the image's object.
///
/// Screenshots wait for the end of the frame, then read the screen through the run's screen capture
/// (platform/pictures/ScreenCapture.h; none installed, as headless: the clear colour). TakeScreenshot
/// gives PNG bytes of a (width/2)x(height/2) RGB picture holding the lower-left part of the screen that
/// fits (the read covers the whole screen, the texture only half of each side); GetScreenshotSprite
/// gives a sprite of the whole screen with its pivot at the centre.
///
/// Errors reach the caller as exceptions where a value cannot be given: std::invalid_argument for
/// text that is no Base64 or a random number text that does not parse (size 0 or less),
/// std::out_of_range for one that does not fit an int (size 10 and more) and for image data too short
/// for its size header (fewer than 24 bytes).
#include <concepts>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"
#include "foundation/Singleton.h"
#include "foundation/Texture2D.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace rg {

class Utility : public Singleton<Utility> {
 public:
  Utility();

  // Motion and timers.
  void MoveObject(engine::Transform& obj, engine::Vector3 fromPos, engine::Vector3 toPos, float time);
  /// From the object's current world position.
  void MoveObject(engine::Transform& obj, engine::Vector3 toPos, float time);
  /// From the object's current local scale.
  void ScaleObject(engine::GameObject& obj, float time, engine::Vector3 destinationScale);
  void StartCountdownTimer(engine::ui::Text& timer, int time);
  void StartTimer(engine::ui::Text& timer, int time);
  /// The countdown routine; start it with StartCoroutine("StartCountdown", StartCountdown(...)).
  engine::Routine StartCountdown(engine::Ref<engine::ui::Text> txtTimer, float countdownValue);
  /// The count-up routine, from 1 to countdownValue.
  engine::Routine StartTimeTimer(engine::Ref<engine::ui::Text> txtTimer, float countdownValue);

  // Pictures and screenshots.
  void DownloadImage(const std::string& url, engine::ui::Image& imgSource, bool displayLoader = true);
  void DownloadImage(const std::string& url, engine::ui::Image& imgSource, std::function<void(bool)> result);
  template <class F>
  requires(std::invocable<F&, bool> && !std::same_as<std::decay_t<F>, std::function<void(bool)>> &&
           !std::same_as<std::decay_t<F>, bool>) void DownloadImage(const std::string& url,
                                                                    engine::ui::Image& imgSource,
                                                                    F&& result) {
    DownloadImage(url, imgSource, std::function<void(bool)>(std::forward<F>(result)));
  }
  void TakeScreenshot(std::function<void(std::vector<std::uint8_t>)> capturedScreen);
  void GetScreenshotSprite(std::function<void(engine::Sprite)> capturedScreen);

  // Random values, encodings, system queries.
  /// `size` characters of "abcdefghijklmnopqrstuvwxyz0123456789"; empty for size <= 0.
  std::string GetRandomStringOfSize(int size);
  /// `size` random decimal digits read as an int (leading zeros vanish).
  int GetRandomNumberOfSize(int size);
  /// start inclusive, end exclusive; start for an empty or reversed range.
  int GetRandomInt(int start, int end);
  /// Between start and end, both inclusive.
  float GetRandomFloat(float start, float end);
  /// The UTF-8 bytes of the text in standard Base64.
  std::string Base64Encode(std::string_view str);
  /// Base64 to bytes, read as UTF-8 (invalid sequences become U+FFFD).
  std::string Base64Decode(std::string_view str);
  /// True unless the system reports no network (carrier data and local networks both count).
  bool HasInternetConnection();
  /// The device's identifier; empty (with a warning) when no system services are installed.
  std::string UniqueIdentifier();
  /// There is no garbage collector: gives the memory freed so far back to the system now.
  void GCCollect();

  /// The texture as PNG, in Base64.
  static std::string Texture2DToBase64(const Texture2D& texture);
  /// Base64 PNG or JPEG data to a new texture (RGBA32, point filtering, hide-and-don't-save, owned by
  /// the caller). The size header is read first (a PNG's IHDR; errors as above); the texture takes the
  /// decoded picture's own size. Data that does not decode logs a warning with the codec's reason and
  /// keeps the header's size, transparent black, or is empty when that size is beyond the codec's
  /// limits ("picture too large: W×H").
  static Texture2D Base64ToTexture2D(std::string_view encodedData);

 private:
  friend struct UtilityTestAccess;

  engine::Routine ScaleOverTime(engine::Ref<engine::GameObject> obj, float time,
                                engine::Vector3 originalScale, engine::Vector3 destinationScale);
  engine::Routine MoveObjectSmoothly(engine::Ref<engine::Transform> obj, engine::Vector3 fromPos,
                                     engine::Vector3 toPos, float time);
  engine::Routine GetImage(std::string url, engine::Ref<engine::ui::Image> imgSource, bool displayLoader);
  engine::Routine GetImage(std::string url, engine::Ref<engine::ui::Image> imgSource,
                           std::function<void(bool)> result);
  engine::Routine CaptureScreenshot(std::function<void(std::vector<std::uint8_t>)> capturedScreen);
  engine::Routine CaptureScreenshot(std::function<void(engine::Sprite)> capturedScreen);

  /// Width from bytes 18-19 and height from bytes 22-23 (the low halves of a PNG's IHDR sizes).
  static void GetImageSize(std::span<const std::uint8_t> imageData, int& width, int& height);
  /// The unsigned big-endian 16-bit value at offset; std::out_of_range past the data.
  static int ReadInt(std::span<const std::uint8_t> imageData, int offset);
};

}  // namespace rg
