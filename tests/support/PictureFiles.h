#pragma once
// Picture files made by tests: JPEG through libjpeg's encoder (the game itself only writes PNG).
#include <cstdio>
// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace testsupport {

/// A baseline (or progressive) JPEG of `pixels`: 1 (grey) or 3 (RGB) bytes a pixel, top row first.
inline std::vector<std::uint8_t> EncodeJpeg(int width, int height, int channels,
                                            const std::vector<std::uint8_t>& pixels, bool progressive = false,
                                            int quality = 95) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = channels;
  c.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row =
        const_cast<JSAMPROW>(&pixels[static_cast<std::size_t>(c.next_scanline) * width * channels]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<std::uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

/// The CRC-32 of PNG chunks.
inline std::uint32_t PngCrc(const std::uint8_t* data, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= data[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

/// A good PNG file whose IHDR is made to claim another size, its CRC made right, so that only the
/// size is wrong: the picture data still holds the old size.
inline std::vector<std::uint8_t> PngClaimingSize(std::vector<std::uint8_t> png, std::uint32_t width,
                                                 std::uint32_t height) {
  const auto put = [&png](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  put(16, width);
  put(20, height);
  put(29, PngCrc(&png[12], 17));  // type and data of IHDR
  return png;
}

}  // namespace testsupport
