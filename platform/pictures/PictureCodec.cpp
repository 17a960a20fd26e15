/*
 * Tells PNG from JPEG by the leading bytes and passes the data on; the JPEG decoder comes back
 * here for the size check and the guarded allocation before it writes pixels.
 */
#include "platform/pictures/PictureCodec.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "platform/pictures/DecodeWatch.h"

namespace platform {

std::string PictureTooLarge(long long width, long long height) {
  return "picture too large: " + std::to_string(width) + "\u00D7" + std::to_string(height);
}

bool PictureSizeAllowed(long long width, long long height) {
  // The side checks run first, so the product cannot overflow or be negative: 8192×2048×4 is
  // exactly 64 MiB and passes, 8192×2049 does not.
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide &&
         static_cast<unsigned long long>(width * height) * 4 <= kMaxPixelBytes;
}

DecodedPicture DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The length test must come first: std::equal reads eight bytes unchecked.
  if (bytes.size() >= sizeof kPng && std::equal(std::begin(kPng), std::end(kPng), bytes.begin()))
    return DecodePng(bytes, limits);
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
    return DecodeJpeg(bytes, limits);
  DecodedPicture result;
  result.error = bytes.empty() ? "no picture data" : "not a PNG or JPEG picture";
  return result;
}

[[gnu::noinline]] bool MadeRoom(void (*grow)(void* context), void* context) noexcept {
  try {
    grow(context);
    return true;
  } catch (const std::bad_alloc&) {
    // Any other exception out of grow meets noexcept and terminates the program.
    return false;
  }
}

}  // namespace platform
