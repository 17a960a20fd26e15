// The library is a sorted map from name to an entry holding the maker and, once made, the image.
// std::map keeps entries in place, so pointers handed out by Find survive later registrations of
// other names.
#include "engine/render/Pictures.h"

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace engine {
namespace {

struct Entry {
  PictureLibrary::Maker make;
  std::optional<Image> image;
  std::weak_ptr<const Image> transient;  // set for a transient picture; image and make stay empty
  bool isTransient = false;
  bool handedOut = false;  // Find gave out a pointer to `image`: it stays
  std::uint64_t stamp = 0;
};

std::atomic<std::uint64_t> gReleases{0};
std::uint64_t gStamps = 0;  // registrations so far (main thread only)

std::map<std::string, std::unique_ptr<Entry>, std::less<>>& Library() {
  static std::map<std::string, std::unique_ptr<Entry>, std::less<>> library;
  return library;
}

/// The entry of that name; a transient one whose keeper has gone is dropped on the way.
Entry* Lookup(std::string_view name) {
  auto& library = Library();
  auto it = library.find(name);
  if (it == library.end()) return nullptr;
  if (it->second->isTransient && it->second->transient.expired()) {
    library.erase(it);
    return nullptr;
  }
  return it->second.get();
}

}  // namespace

void PictureLibrary::Register(std::string name, Maker make) {
  auto entry = std::make_unique<Entry>();
  entry->stamp = ++gStamps;
  entry->make = std::move(make);
  Library()[std::move(name)] = std::move(entry);
}

void PictureLibrary::RegisterImage(std::string name, Image image) {
  auto entry = std::make_unique<Entry>();
  entry->stamp = ++gStamps;
  entry->image = std::move(image);
  Library()[std::move(name)] = std::move(entry);
}

std::shared_ptr<const void> PictureLibrary::RegisterTransient(std::string name, Image image) {
  std::shared_ptr<const Image> keeper(new Image(std::move(image)), [](const Image* picture) {
    delete picture;
    gReleases.fetch_add(1);
  });
  auto entry = std::make_unique<Entry>();
  entry->stamp = ++gStamps;
  entry->transient = keeper;
  entry->isTransient = true;
  Library()[std::move(name)] = std::move(entry);
  return keeper;
}

std::size_t PictureLibrary::TransientCount() {
  auto& library = Library();
  std::size_t alive = 0;
  for (auto it = library.begin(); it != library.end();) {
    if (it->second->isTransient && it->second->transient.expired()) {
      it = library.erase(it);
      continue;
    }
    if (it->second->isTransient) ++alive;
    ++it;
  }
  return alive;
}

std::uint64_t PictureLibrary::Releases() {
  return gReleases.load();
}

const Image* PictureLibrary::Find(std::string_view name) {
  Entry* found = Lookup(name);
  if (!found) return nullptr;
  Entry& entry = *found;
  if (entry.isTransient) return entry.transient.lock().get();  // kept alive by the sprite being drawn
  if (!entry.image) {
    entry.image = entry.make ? entry.make() : Image{};
  }
  entry.handedOut = true;
  return &*entry.image;
}

bool PictureLibrary::Has(std::string_view name) {
  return Lookup(name) != nullptr;
}

std::uint64_t PictureLibrary::Stamp(std::string_view name) {
  const Entry* entry = Lookup(name);
  return entry ? entry->stamp : 0;
}

bool PictureLibrary::CopyPixels(std::string_view name, void (*copy)(const Image&, void*), void* context) {
  Entry* found = Lookup(name);
  if (!found) return false;
  Entry& entry = *found;
  if (entry.isTransient) {
    const std::shared_ptr<const Image> image = entry.transient.lock();
    if (!image) return false;
    copy(*image, context);
    return true;
  }
  if (!entry.image) entry.image = entry.make ? entry.make() : Image{};
  copy(*entry.image, context);
  // Made for this copy alone, and the maker makes it again when it is asked for next.
  if (entry.make && !entry.handedOut) entry.image.reset();
  return true;
}

std::vector<std::string> PictureLibrary::Names() {
  TransientCount();  // drops the transient pictures that have gone
  std::vector<std::string> names;
  names.reserve(Library().size());
  for (const auto& [name, entry] : Library()) names.push_back(name);
  return names;
}

}  // namespace engine
