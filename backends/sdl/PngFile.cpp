#include "backends/sdl/PngFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/pictures/PictureCodec.h"

namespace backends::sdl {

bool WritePng(const engine::Image& image, const std::string& path, std::string& error) {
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
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
    return false;
  }
  const bool written = std::fwrite(png.bytes.data(), 1, png.bytes.size(), file) == png.bytes.size();
  const int savedErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error =
        "cannot write " + path + (savedErrno ? std::string(": ") + std::strerror(savedErrno) : std::string());
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace backends::sdl
