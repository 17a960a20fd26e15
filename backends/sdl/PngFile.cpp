/*
 * Moves pictures between memory and PNG files, holding the whole encoded file in memory in both
 * directions. Writing checks and encodes the picture before it opens the file, so a refused
 * picture leaves an existing file untouched. Reading limits the bytes first, then decodes, then
 * limits the sides. Both report failure by returning false with a message in the caller's string.
 */
#include "backends/sdl/PngFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/pictures/PictureCodec.h"

namespace backends::sdl {

bool WritePng(const engine::Image& image, const std::string& path, std::string& error) {
  // The sides are tested before the casts, which would turn a negative one into a huge size. A 2x2
  // picture needs exactly 16 bytes.
  if (image.width < 1 || image.height < 1 ||
      image.rgba.size() !=
          static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
    error = "the picture is empty";
    return false;
  }
  if (path.empty()) {
    error = "no file name";
    return false;
  }
  const platform::EncodedPicture png = platform::EncodePng({image.width, image.height, 4, image.rgba});
  if (!png.ok()) {
    error = png.error;
    return false;
  }
  // Cleared so that an older error is not reported as the reason if fopen sets none.
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
    return false;
  }
  const bool written = std::fwrite(png.bytes.data(), 1, png.bytes.size(), file) == png.bytes.size();
  // Kept now, because fclose may change errno.
  const int savedErrno = errno;
  // Buffered bytes may reach the disk only here, so a failed close counts as a failed write.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error =
        "cannot write " + path + (savedErrno ? std::string(": ") + std::strerror(savedErrno) : std::string());
    // Leaves no partial PNG behind.
    std::remove(path.c_str());
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, engine::Image& out, std::string& error) {
  // A picture of at most kMaxReadPngSide a side fits in this many bytes even uncompressed.
  constexpr std::size_t kMaxBytes = std::size_t{kMaxReadPngSide} * kMaxReadPngSide * 4 + 65536;
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot read " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
    return false;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  std::size_t n = 0;
  // Stops once the limit is passed, so an oversized file costs at most one chunk beyond it.
  while (bytes.size() <= kMaxBytes && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  // Must be asked before fclose, after which the stream is gone.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed || bytes.size() > kMaxBytes) {
    error = "cannot read " + path + (failed ? ": read error" : ": the file is too large for a picture");
    return false;
  }
  platform::DecodedPicture picture = platform::DecodePng(bytes);
  if (!picture.ok()) {
    error = "cannot read " + path + ": " + picture.error;
    return false;
  }
  const engine::Image& image = picture.picture;
  if (image.width > kMaxReadPngSide || image.height > kMaxReadPngSide) {
    error = "cannot read " + path + ": the picture is " + std::to_string(image.width) + "x" +
            std::to_string(image.height) + ", more than " + std::to_string(kMaxReadPngSide) +
            " pixels on a side";
    return false;
  }
  // The caller's picture is replaced only on success.
  out = std::move(picture.picture);
  return true;
}

}  // namespace backends::sdl
