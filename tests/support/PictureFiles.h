#pragma once
// Picture files made by tests: JPEG through libjpeg's encoder (the game itself only writes PNG).
#include <cstdio>
// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace testsupport {

/// A baseline (or progressive) JPEG of `pixels`: 1 (grey), 3 (RGB) or 4 (CMYK, stored the Adobe way:
/// 255 is no ink) bytes a pixel, top row first.
/// `scans`, when given, is the progressive scan script to write.
inline std::vector<std::uint8_t> EncodeJpeg(int width, int height, int channels,
                                            const std::vector<std::uint8_t>& pixels, bool progressive = false,
                                            int quality = 95,
                                            const std::vector<jpeg_scan_info>* scans = nullptr) {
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
  c.in_color_space = channels == 1 ? JCS_GRAYSCALE : channels == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  if (scans) {
    c.scan_info = scans->data();
    c.num_scans = static_cast<int>(scans->size());
  }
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

/// A progressive scan script for 3 components that sends every AC coefficient of every component in
/// its own scans, refined over `bits` successive-approximation steps: 1 + 3 * 63 * bits scans.
inline std::vector<jpeg_scan_info> ManyScans(int bits) {
  std::vector<jpeg_scan_info> scans;
  scans.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});  // DC of all three components
  for (int component = 0; component < 3; ++component)
    for (int k = 1; k <= 63; ++k)
      for (int step = 0; step < bits; ++step) {
        const int al = bits - 1 - step;
        scans.push_back({1, {component, 0, 0, 0}, k, k, step == 0 ? 0 : al + 1, al});
      }
  return scans;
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
