// Texture2D keeps rows bottom-up like the screen; PNG files and the codec work top-down, so encoding
// and decoding flip the rows on the way.
#include "foundation/Texture2D.h"

#include <algorithm>
#include <cstring>

#include "engine/Debug.h"
#include "engine/render/Pictures.h"
#include "platform/Services.h"
#include "platform/pictures/PictureCodec.h"

namespace rg {

namespace {

// The product is 64-bit, so it cannot overflow for two ints. Both limits apply: 16384x2048 is
// exactly 2^25 pixels and passes, while 16384x2049 passes the side test but is refused.
bool SizeAllowed(std::int64_t width, std::int64_t height) {
  return width >= 0 && height >= 0 && width <= Texture2D::kMaxSide && height <= Texture2D::kMaxSide &&
         width * height <= Texture2D::kMaxPixels;
}

// Returns null after logging, so callers only have to bail out. The text in what finishes the log
// sentence, as in "nothing is encoded".
const platform::PictureCodec* Codec(const char* what) {
  const platform::PictureCodec* codec = platform::CurrentServices().pictures;
  if (!codec)
    engine::Debug::LogError(std::string("Texture2D: no picture codec is installed, so nothing ") + what);
  return codec;
}

}  // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format) : format_(format) {
  if (!SizeAllowed(width, height)) {
    engine::Debug::LogError("Texture2D: a texture of " + std::to_string(width) + "x" +
                            std::to_string(height) + " pixels is refused (at most " +
                            std::to_string(kMaxSide) + " a side); made 0x0 instead");
    // The size stays 0x0 with no pixel bytes, though format_ already holds the requested format.
    return;
  }
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels(), 0);
}

// Callers must have checked the bounds. In an RGB24 texture 4 pixels wide, (1, 2) gives (2 * 4 +
// 1) * 3 = 27.
std::size_t Texture2D::Offset(int x, int y) const {
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) *
         static_cast<std::size_t>(channels());
}

Color32 Texture2D::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  const std::uint8_t* p = pixels_.data() + Offset(x, y);
  return {p[0], p[1], p[2], channels() == 4 ? p[3] : std::uint8_t{255}};
}

void Texture2D::SetPixel(int x, int y, Color32 color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* p = pixels_.data() + Offset(x, y);
  p[0] = color.r;
  p[1] = color.g;
  p[2] = color.b;
  // With three channels, p[3] is the next pixel's red, or lies past the buffer for the last pixel.
  if (channels() == 4) p[3] = color.a;
}

void Texture2D::Fill(Color32 color) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) SetPixel(x, y, color);
}

// Clips against the two textures differently: targets outside this one are skipped, while sources
// outside screen still cause a write. With source.x = -1 and destX = 0, column 0 turns black and
// column 1 gets screen column 0. A zero or negative width or height copies nothing.
void Texture2D::ReadPixels(const Texture2D& screen, RectInt source, int destX, int destY) {
  for (int row = 0; row < source.height; ++row) {
    const int ty = destY + row;
    if (ty < 0 || ty >= height_) continue;
    for (int col = 0; col < source.width; ++col) {
      const int tx = destX + col;
      if (tx < 0 || tx >= width_) continue;
      const int sx = source.x + col, sy = source.y + row;
      const bool inside = sx >= 0 && sy >= 0 && sx < screen.width() && sy < screen.height();
      // The bounds test is separate because GetPixel would return alpha 0 out there, while
      // uncovered areas must come out opaque black.
      SetPixel(tx, ty, inside ? screen.GetPixel(sx, sy) : Color32{0, 0, 0, 255});
    }
  }
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
  // Tested before the codec lookup, so an empty texture logs no error.
  if (empty()) return {};
  const platform::PictureCodec* codec = Codec("is encoded");
  if (!codec) return {};
  const std::size_t stride = static_cast<std::size_t>(width_) * channels();
  std::vector<std::uint8_t> topDown(pixels_.size());
  // Row y goes to height_ - 1 - y: with three rows, row 0 lands last and row 1 stays put.
  for (int y = 0; y < height_; ++y)
    std::memcpy(topDown.data() + static_cast<std::size_t>(height_ - 1 - y) * stride,
                pixels_.data() + static_cast<std::size_t>(y) * stride, stride);
  platform::EncodedPicture png = codec->Encode({width_, height_, channels(), topDown});
  if (!png.ok()) engine::Debug::LogError("Texture2D: " + png.error);
  return std::move(png.bytes);
}

bool Texture2D::LoadImage(std::span<const std::uint8_t> data, std::string* error) {
  const platform::PictureCodec* codec = Codec("is decoded");
  if (!codec) {
    if (error) *error = "no picture codec is installed";
    return false;
  }
  platform::DecodedPicture decoded = codec->Decode(data);
  if (!decoded.ok()) {
    if (error) *error = std::move(decoded.error);
    return false;
  }
  const engine::Image& image = decoded.picture;
  // Members are touched only after both failure exits, so a refused picture leaves the old texture
  // intact.
  width_ = image.width;
  height_ = image.height;
  format_ = TextureFormat::RGBA32;
  const std::size_t stride = static_cast<std::size_t>(width_) * 4;
  pixels_.resize(stride * static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y)
    std::memcpy(pixels_.data() + static_cast<std::size_t>(height_ - 1 - y) * stride,
                image.rgba.data() + static_cast<std::size_t>(y) * stride, stride);
  return true;
}

engine::Image Texture2D::ToImage() const {
  engine::Image image;
  image.width = width_;
  image.height = height_;
  image.rgba.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
  std::size_t out = 0;
  // Starting at the top row makes the sequential output top-down; GetPixel supplies alpha 255 for
  // RGB24, so four bytes are written either way.
  for (int y = height_ - 1; y >= 0; --y) {
    for (int x = 0; x < width_; ++x) {
      const Color32 c = GetPixel(x, y);
      image.rgba[out++] = c.r;
      image.rgba[out++] = c.g;
      image.rgba[out++] = c.b;
      image.rgba[out++] = c.a;
    }
  }
  return image;
}

Texture2D Texture2D::FromImage(const engine::Image& image, TextureFormat format) {
  // Negative sides are ruled out before the casts to an unsigned type. A 2x2 picture must hold
  // exactly 16 bytes.
  const bool consistent = image.width >= 0 && image.height >= 0 &&
                          image.rgba.size() == static_cast<std::size_t>(image.width) * image.height * 4;
  if (!consistent) {
    engine::Debug::LogError("Texture2D: a picture of " + std::to_string(image.width) + "x" +
                            std::to_string(image.height) + " pixels holds " +
                            std::to_string(image.rgba.size()) + " bytes; made an empty texture instead");
    return {};
  }
  Texture2D texture(image.width, image.height, format);
  // The constructor may have refused the size and made 0x0; SetPixel would then ignore every
  // write, so the loop is skipped.
  if (texture.width() != image.width || texture.height() != image.height) return texture;
  std::size_t in = 0;
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x, in += 4)
      texture.SetPixel(x, y, {image.rgba[in], image.rgba[in + 1], image.rgba[in + 2], image.rgba[in + 3]});
  }
  return texture;
}

}  // namespace rg
