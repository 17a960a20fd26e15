// The library is a sorted map from name to an entry holding the maker and, once made, the image.
// std::map keeps entries in place, so pointers handed out by Find survive later registrations of
// other names.
#include "engine/render/Pictures.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace engine {
namespace {

struct Entry {
  PictureLibrary::Maker make;
  std::optional<Image> image;
};

std::map<std::string, std::unique_ptr<Entry>, std::less<>>& Library() {
  static std::map<std::string, std::unique_ptr<Entry>, std::less<>> library;
  return library;
}

}  // namespace

void PictureLibrary::Register(std::string name, Maker make) {
  auto entry = std::make_unique<Entry>();
  entry->make = std::move(make);
  Library()[std::move(name)] = std::move(entry);
}

void PictureLibrary::RegisterImage(std::string name, Image image) {
  auto entry = std::make_unique<Entry>();
  entry->image = std::move(image);
  Library()[std::move(name)] = std::move(entry);
}

const Image* PictureLibrary::Find(std::string_view name) {
  auto& library = Library();
  auto it = library.find(name);
  if (it == library.end()) return nullptr;
  Entry& entry = *it->second;
  if (!entry.image) {
    entry.image = entry.make ? entry.make() : Image{};
  }
  return &*entry.image;
}

bool PictureLibrary::Has(std::string_view name) {
  return Library().find(name) != Library().end();
}

std::vector<std::string> PictureLibrary::Names() {
  std::vector<std::string> names;
  names.reserve(Library().size());
  for (const auto& [name, entry] : Library()) names.push_back(name);
  return names;
}

}  // namespace engine
