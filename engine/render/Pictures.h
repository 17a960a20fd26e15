#pragma once
/// Pictures: the pixels behind sprite names. A picture is made by a registered maker the first time it is
/// asked for, then kept for the rest of the run; ready pictures are registered as they are. Pictures
/// made at run time (downloads, screenshots) are transient: they live while their keeper does (held by
/// every engine::Sprite of the picture) and are gone, pixels and name, when the last sprite goes.
/// The renderer resolves an engine::Sprite's name through Stamp, and copies the pixels it draws through
/// CopyPixels.
///
/// Memory: the library alone decides when a picture's pixels are let go and made again. Pixels made only
/// to be copied (a renderer keeps them in a texture) are let go once copied, as the maker can make them
/// again when they are asked for next; pixels that Find handed out, and ready and transient pictures, stay.
///
/// Made ahead: MakeAhead hands the makers of pictures not made yet to a worker (makers draw from their
/// recipe alone, so they may run on any thread), in the order given. A picture asked for later is taken
/// from the worker when it is done, waited for while the worker makes it, and made on the asking thread
/// when the worker has not come to it yet; either way the pixels are the maker's.
///
/// Threads: every call but the release of a keeper belongs to the main thread only (no locking); a
/// keeper may be dropped on any thread. Only the worker of MakeAhead runs makers elsewhere.
/// Lifetime: a pointer from Find stays valid until that name is registered again or, for a transient
/// picture, until its keeper goes. A renderer that keeps textures by name drops the ones whose name
/// is no longer Has() whenever Releases() has changed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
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
  /// Registers a picture that lives only as long as the returned keeper and its copies.
  static std::shared_ptr<const void> RegisterTransient(std::string name, Image image);
  /// How many transient pictures are alive.
  static std::size_t TransientCount();
  /// How many transient pictures have gone so far in this process.
  static std::uint64_t Releases();
  /// The picture of that name, made on first use and cached; nullptr when the name is unknown.
  static const Image* Find(std::string_view name);
  /// True when a maker or picture of that name is registered (does not make it).
  static bool Has(std::string_view name);
  /// A number that names this registration of `name` (each registration gets a new one); 0 when the
  /// name is unknown. Does not make the picture: a renderer that keeps a texture per name checks it
  /// every frame instead of Find.
  static std::uint64_t Stamp(std::string_view name);
  /// Hands the picture of that name to `copy(const Image&)` for a copy the caller keeps as its own (a
  /// texture), making it if need be; false (nothing called) when the name is unknown. The image is valid
  /// during the call only: afterwards the library lets go of pixels it made for this copy alone.
  template <typename Copy>
  static bool CopyPixels(std::string_view name, Copy&& copy) {
    return CopyPixels(
        name,
        [](const Image& image, void* context) {
          (*static_cast<std::remove_reference_t<Copy>*>(context))(image);
        },
        &copy);
  }
  static bool CopyPixels(std::string_view name, void (*copy)(const Image&, void*), void* context);
  /// Every registered name, sorted.
  static std::vector<std::string> Names();

  /// Runs a task on a worker; false (nothing run) where no thread can start.
  using Worker = std::function<bool(std::function<void()> task)>;
  /// Makes the named pictures (unknown, ready and already made ones are left out) on one task of
  /// `worker`, in this order. False when the worker could not take it: then nothing changes.
  static bool MakeAhead(const std::vector<std::string>& names, const Worker& worker);
  /// How many pictures the main thread has made itself for their first use since the process started
  /// (not taken from the worker); making one again after its pixels were let go does not count.
  static std::uint64_t FirstMadeOnCaller();
  /// Whether the picture of that name is made and held (by the library or its worker), not only its maker.
  static bool IsMade(std::string_view name);
};

}  // namespace engine
