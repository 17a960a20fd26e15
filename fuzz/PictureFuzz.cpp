// The picture decoders on any bytes: a picture comes out within the size limits with all of its
// pixels, or a one-line refusal; a decoded picture survives a PNG round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/FuzzCheck.h"
#include "platform/pictures/PictureCodec.h"

namespace {

void CheckDecoded(const platform::DecodedPicture& d) {
  if (!d.ok()) {
    RG_FUZZ_CHECK(d.error.find('\n') == std::string::npos, "a refusal is one line");
    RG_FUZZ_CHECK(d.picture.rgba.empty(), "nothing is half-decoded");
    return;
  }
  const auto& p = d.picture;
  RG_FUZZ_CHECK(platform::PictureSizeAllowed(p.width, p.height), "within the size limits");
  RG_FUZZ_CHECK(p.rgba.size() == static_cast<std::size_t>(p.width) * p.height * 4, "every pixel is there");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const platform::DecodedPicture any = platform::DecodePicture(bytes);
  CheckDecoded(any);
  CheckDecoded(platform::DecodePng(bytes));
  CheckDecoded(platform::DecodeJpeg(bytes));
  if (any.ok() && any.picture.rgba.size() <= (1u << 20)) {
    const auto& p = any.picture;
    const platform::EncodedPicture png = platform::EncodePng({p.width, p.height, 4, p.rgba});
    RG_FUZZ_CHECK(png.ok(), "a decoded picture encodes");
    const platform::DecodedPicture again = platform::DecodePng(png.bytes);
    RG_FUZZ_CHECK(again.ok() && again.picture.width == p.width && again.picture.height == p.height &&
                      again.picture.rgba == p.rgba,
                  "the PNG round trip keeps every pixel");
  }
  return 0;
}
