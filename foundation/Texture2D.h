#pragma once
/// Texture2D: a picture in memory, 8 bits per channel, rows stored bottom-up (row 0 is the bottom, like
/// screen pixels), with PNG and JPEG decoding and PNG encoding through the run's picture codec
/// (platform::Services::pictures, platform/pictures/PictureCodec.h).
///
/// Formats: RGB24 (3 bytes a pixel) and RGBA32 (4 bytes a pixel, in memory order R, G, B, A). Sizes are
/// 0 to kMaxSide pixels a side and at most kMaxPixels pixels; larger requests are cut to 0x0 with an
/// error line (a bad size read from outside data must not allocate gigabytes).
/// Decoding accepts PNG and JPEG data only, within the codec's limits (platform::kMaxSide a side,
/// platform::kMaxPixelBytes of RGBA); anything else is refused with the codec's reason. Without an
/// installed codec nothing decodes or encodes, and an error line says so.
/// A value: the pixels live as long as the texture.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {
struct Image;
}

namespace rg {

enum class TextureFormat { RGB24, RGBA32 };
/// How a renderer samples the texture when it is scaled.
enum class FilterMode { Point, Bilinear, Trilinear };

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Color32&, const Color32&) = default;
};

/// A rectangle of whole pixels; (x, y) is its lower-left corner.
struct RectInt {
  int x = 0, y = 0, width = 0, height = 0;
};

class Texture2D {
 public:
  static constexpr int kMaxSide = 16384;
  static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 25;

  Texture2D() = default;
  /// A texture of that size, every pixel transparent black (RGBA32) or black (RGB24).
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32);

  int width() const { return width_; }
  int height() const { return height_; }
  TextureFormat format() const { return format_; }
  int channels() const { return format_ == TextureFormat::RGB24 ? 3 : 4; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  /// The pixel bytes, rows bottom-up, channels() bytes a pixel, no padding.
  const std::vector<std::uint8_t>& data() const { return pixels_; }

  FilterMode filterMode = FilterMode::Bilinear;
  /// Not listed, not saved, and not released by any automatic clean-up: its owner must drop it.
  bool hideAndDontSave = false;

  /// The pixel at (x, y) (y up); alpha 255 for RGB24. Outside the texture: transparent black.
  Color32 GetPixel(int x, int y) const;
  /// Ignored outside the texture; RGB24 drops the alpha.
  void SetPixel(int x, int y, Color32 color);
  /// Every pixel to one colour.
  void Fill(Color32 color);
  /// Copies the `source` rectangle of `screen` so that its lower-left corner lands at (destX, destY).
  /// Parts of the rectangle outside `screen` read as black; parts that fall outside this texture are
  /// dropped.
  void ReadPixels(const Texture2D& screen, RectInt source, int destX, int destY);

  /// The picture as PNG bytes (RGB or RGBA as the format); empty for an empty texture.
  std::vector<std::uint8_t> EncodeToPNG() const;
  /// Replaces size, format and pixels with the decoded PNG or JPEG data (RGBA32); false, and nothing
  /// changed, when the data is no such picture or is too large (the reason in `error`, when given).
  bool LoadImage(std::span<const std::uint8_t> data, std::string* error = nullptr);

  /// The engine's picture form: RGBA, top row first (alpha 255 for RGB24).
  engine::Image ToImage() const;
  /// A texture of the engine picture in the given format; an image whose pixel count does not match
  /// its size gives an empty texture.
  static Texture2D FromImage(const engine::Image& image, TextureFormat format);

 private:
  std::size_t Offset(int x, int y) const;
  int width_ = 0;
  int height_ = 0;
  TextureFormat format_ = TextureFormat::RGBA32;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace rg
