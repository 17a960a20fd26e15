/*
 * Moves verified PCM from the file into the ring until the ring is full or the music ends.
 * position_ keeps the place between calls, and ended_ makes later calls return at once.
 */
#include "backends/sdl/MusicStream.h"

#include <algorithm>

namespace backends::sdl {

MusicFile::State MusicStream::Open(const std::filesystem::path& path, const std::string& key,
                                   std::uint64_t maxBytes, std::string& error) {
  position_ = 0;
  ended_ = file_.Open(path, key, maxBytes, error) != MusicFile::State::Open;
  return file_.state();
}

bool MusicStream::Fill() {
  while (!ended_) {
    const std::span<std::uint8_t> room = ring_.Writable();
    if (room.empty()) return true;
    const std::size_t got = file_.Read(position_, room.first(std::min(room.size(), kReadBytes)));
    if (got == 0) {  // the file was open and checked: it was cut short or cannot be read any more
      ended_ = true;
      ring_.Finish();
      return false;
    }
    ring_.Commit(got);
    position_ += got;
    if (position_ == file_.size()) {
      // Rewinding here keeps the next Read from returning 0 at the end, which would count as a
      // failure.
      position_ = 0;
      if (!loop_) {
        ended_ = true;
        ring_.Finish();
      }
    }
  }
  return true;
}

}  // namespace backends::sdl
