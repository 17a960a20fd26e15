#pragma once
/// Pictures: the pixels behind sprite names. A picture is made by a registered maker the first time it is
/// asked for, then kept for the rest of the run; ready pictures (downloads, screenshots) are registered as
/// they are. The renderer resolves an engine::Sprite's name through Find.
///
/// Threads: Register, RegisterImage, Find, Has and Names belong to the main thread only (no locking).
/// Lifetime: a pointer from Find stays valid until that name is registered again.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// RGBA8 pixels, `width * height * 4` bytes, top row first, straight (not premultiplied) alpha.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

class PictureLibrary {
 public:
  using Maker = std::function<Image()>;
  /// Registers a maker; replaces an earlier maker or picture of that name and drops its cached image.
  static void Register(std::string name, Maker make);
  /// Registers a ready picture; replaces an earlier maker or picture of that name.
  static void RegisterImage(std::string name, Image image);
  /// The picture of that name, made on first use and cached; nullptr when the name is unknown.
  static const Image* Find(std::string_view name);
  /// True when a maker or picture of that name is registered (does not make it).
  static bool Has(std::string_view name);
  /// Every registered name, sorted.
  static std::vector<std::string> Names();
};

}  // namespace engine
