#pragma once
/// Picture decoding and PNG encoding of pictures that come from outside the game (downloads, Base64
/// text, files), hardened for hostile input.
///
/// Decoding takes PNG (libpng) or JPEG (libjpeg-turbo) bytes, recognised by their signatures, and
/// gives RGBA8 pixels, top row first (engine::Image). The size is read from the header and checked
/// before any pixel memory is taken: at most kMaxSide pixels a side and kMaxPixelBytes bytes of RGBA
/// pixels (4096x4096, or 8192x2048); anything larger is refused with "picture too large: W×H".
/// Truncated, corrupt or unknown data is refused with a one-line reason; nothing is half-decoded.
/// A progressive JPEG of more than kMaxJpegScans scans is refused (a CPU bomb, not a picture).
///
/// Bounded in memory and time whatever the file holds. PNG: of the ancillary chunks only tRNS is
/// read; text (tEXt, zTXt, iTXt), profiles and the rest are skipped unread, never inflated or kept.
/// The image data is inflated as far as the rows of the declared size need and hardly further: a
/// stream that goes on past them (a deflate bomb) is refused without being inflated. Every decoding
/// stops once it has run DecodeLimits::seconds, or as soon as its `cancelled` flag is set, with a
/// one-line reason ("picture decoding took longer than 5 s", "picture decoding cancelled").
///
/// Encoding writes 8-bit RGB or RGBA PNG.
///
/// Threads: every call is independent and may run on any thread (downloads decode on their worker).
/// DecodePicture and EncodePng are plain functions, so a fuzzer or a tool calls them without the
/// run's services; the game reaches them through PictureCodec, installed in platform::Services.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/render/Pictures.h"

namespace platform {

inline constexpr int kMaxSide = 8192;
inline constexpr std::size_t kMaxPixelBytes = std::size_t{64} << 20;
inline constexpr int kMaxJpegScans = 500;
/// The longest a decoding may run: a legitimate picture within the size limits decodes in a fraction.
inline constexpr double kMaxDecodeSeconds = 5;

/// What bounds one decoding besides the size limits.
struct DecodeLimits {
  double seconds = kMaxDecodeSeconds;            ///< the decoding stops once it has run this long
  const std::atomic<bool>* cancelled = nullptr;  ///< set from any thread: the decoding stops at its next step
};

struct DecodedPicture {
  engine::Image picture;  ///< RGBA8, top row first; empty on failure
  std::string error;      ///< empty on success, else one line ("picture too large: 9000×9000")
  bool ok() const { return error.empty(); }
};

struct EncodedPicture {
  std::vector<std::uint8_t> bytes;  ///< the PNG file; empty on failure
  std::string error;
  bool ok() const { return error.empty(); }
};

/// Pixels to encode: `channels` (3 RGB or 4 RGBA) bytes a pixel, rows top first, no padding.
struct PixelRows {
  int width = 0;
  int height = 0;
  int channels = 4;
  std::span<const std::uint8_t> pixels;
};

/// The error text of a refused size: "picture too large: W×H".
std::string PictureTooLarge(long long width, long long height);
/// Whether a picture of that size may be decoded (both sides 1 to kMaxSide, RGBA within kMaxPixelBytes).
bool PictureSizeAllowed(long long width, long long height);

/// PNG or JPEG bytes to pixels, or an error. Never reads outside `bytes`.
DecodedPicture DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});
DecodedPicture DecodePng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});
DecodedPicture DecodeJpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});
/// The pixels as a PNG file; an error for an empty picture or a size that does not match the data.
EncodedPicture EncodePng(const PixelRows& rows);

/// The run's picture service (platform::Services::pictures).
class PictureCodec {
 public:
  virtual ~PictureCodec() = default;
  virtual DecodedPicture Decode(std::span<const std::uint8_t> bytes,
                                const DecodeLimits& limits = {}) const = 0;
  virtual EncodedPicture Encode(const PixelRows& rows) const = 0;
};

/// The codec of every platform: the functions above.
class LibPictureCodec final : public PictureCodec {
 public:
  DecodedPicture Decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {}) const override {
    return DecodePicture(bytes, limits);
  }
  EncodedPicture Encode(const PixelRows& rows) const override { return EncodePng(rows); }
};

}  // namespace platform
