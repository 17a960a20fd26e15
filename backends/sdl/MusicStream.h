#pragma once
/// MusicStream: music played from its file (MusicFile) through a small ring (PcmRing) that the mixer
/// reads on the audio thread. Fill tops the ring up from the file, a block at a time, going on from the
/// file's start at its end when the music loops: the ring then carries exactly the bytes of the whole
/// loop over and over, so the mixer plays the samples it would of the loop held in memory. Fill runs on
/// one thread at a time (the device's streaming thread, or a test's); it reads the file and allocates
/// nothing, and it never blocks the reader.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "backends/sdl/MusicFile.h"
#include "backends/sdl/PcmRing.h"

namespace backends::sdl {

class MusicStream {
 public:
  /// A ring of `ringBytes`: 64 KiB is 0.74 s of mono sound at 44100 Hz, far more than a read takes.
  static constexpr std::size_t kDefaultRingBytes = 64 * 1024;
  static constexpr std::size_t kReadBytes = 16 * 1024;  // the most one read takes from the file

  explicit MusicStream(std::size_t ringBytes = kDefaultRingBytes) : ring_(ringBytes) {}

  /// Opens and checks the file (MusicFile::Open), to play from its start.
  MusicFile::State Open(const std::filesystem::path& path, const std::string& key, std::uint64_t maxBytes,
                        std::string& error);
  /// Whether the file goes on from its start at its end (before the first Fill).
  void SetLoop(bool loop) { loop_ = loop; }
  /// Tops the ring up. False when the file could not be read (then the ring is finished: the mixer
  /// plays out what it has and stops); true otherwise, also when the music has ended.
  bool Fill();
  /// Whether Fill has nothing more to do ever (the music ended or the file failed).
  bool ended() const { return ended_; }
  PcmRing& ring() { return ring_; }
  const MusicFile& file() const { return file_; }

 private:
  MusicFile file_;
  PcmRing ring_;
  std::size_t position_ = 0;  // the next byte of the file's PCM to go into the ring
  bool loop_ = false;
  bool ended_ = false;
};

}  // namespace backends::sdl
