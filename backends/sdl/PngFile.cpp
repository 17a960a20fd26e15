#include "backends/sdl/PngFile.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstring>

namespace backends::sdl {

bool WritePng(const engine::Image& image, const std::string& path, std::string& error) {
  if (image.width < 1 || image.height < 1 ||
      image.rgba.size() <
          static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
    error = "the picture is empty";
    return false;
  }
  if (path.empty()) {
    error = "no file name";
    return false;
  }
  errno = 0;
  if (stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) == 0) {
    error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
    return false;
  }
  return true;
}

}  // namespace backends::sdl
