// The library is a sorted map from name to an entry holding the maker and, once made, the image.
// std::map keeps entries in place, so pointers handed out by Find survive later registrations of
// other names.
//
// Made ahead: each picture handed to the worker gets a slot that the worker and the main thread share
// (the map itself stays the main thread's). Whoever claims the slot first makes the picture; the other
// side takes it when done, or waits for it. A registration of the name drops the entry's slot, so a
// picture the worker makes for a replaced maker is never used.
#include "engine/render/Pictures.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace engine {
namespace {

struct AheadSlot {
  PictureLibrary::Maker make;  // a copy of the entry's: the worker never reads the map
  std::mutex lock;
  std::condition_variable done;
  bool claimed = false;  // someone makes it, or has made it
  std::optional<Image> image;
};

struct Entry {
  PictureLibrary::Maker make;
  std::optional<Image> image;
  std::weak_ptr<const Image> transient;  // set for a transient picture; image and make stay empty
  bool isTransient = false;
  bool handedOut = false;  // Find gave out a pointer to `image`: it stays
  bool madeOnce = false;   // made (or taken from the worker) before: a make now is a make again
  std::uint64_t stamp = 0;
  std::shared_ptr<AheadSlot> ahead;  // handed to the worker and not yet taken back
};

std::atomic<std::uint64_t> gReleases{0};
std::uint64_t gStamps = 0;        // registrations so far (main thread only)
std::uint64_t gMadeOnCaller = 0;  // pictures the main thread made itself for their first use

/// Makes the entry's image on the main thread, or takes it from the worker (waiting while it makes it).
void Make(Entry& entry) {
  if (std::shared_ptr<AheadSlot> slot = std::move(entry.ahead)) {
    std::unique_lock hold(slot->lock);
    if (slot->claimed) {
      slot->done.wait(hold, [&] { return slot->image.has_value(); });
      entry.image = std::move(*slot->image);
      entry.madeOnce = true;
      return;
    }
    slot->claimed = true;  // the worker has not come to it: made here, and the worker skips it
  }
  if (!entry.madeOnce) ++gMadeOnCaller;
  entry.madeOnce = true;
  entry.image = entry.make ? entry.make() : Image{};
}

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
  if (!entry.image) Make(entry);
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
  if (!entry.image) Make(entry);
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

bool PictureLibrary::MakeAhead(const std::vector<std::string>& names, const Worker& worker) {
  std::vector<std::shared_ptr<AheadSlot>> slots;
  std::vector<Entry*> entries;
  for (const std::string& name : names) {
    Entry* entry = Lookup(name);
    if (!entry || entry->isTransient || !entry->make || entry->image || entry->ahead) continue;
    auto slot = std::make_shared<AheadSlot>();
    slot->make = entry->make;
    slots.push_back(slot);
    entries.push_back(entry);
  }
  if (slots.empty()) return true;
  const bool started = worker([slots] {
    for (const std::shared_ptr<AheadSlot>& slot : slots) {
      {
        std::lock_guard hold(slot->lock);
        if (slot->claimed) continue;
        slot->claimed = true;
      }
      Image image = slot->make();
      std::lock_guard hold(slot->lock);
      slot->image = std::move(image);
      slot->done.notify_all();
    }
  });
  if (!started) return false;
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i]->ahead = slots[i];
  return true;
}

std::uint64_t PictureLibrary::FirstMadeOnCaller() {
  return gMadeOnCaller;
}

bool PictureLibrary::IsMade(std::string_view name) {
  const Entry* entry = Lookup(name);
  if (!entry) return false;
  if (entry->image || entry->isTransient) return true;
  if (!entry->ahead) return false;
  std::lock_guard hold(entry->ahead->lock);
  return entry->ahead->image.has_value();
}

}  // namespace engine
