#pragma once
/// A named sound. Either PCM samples made by our own code (procedural sound) or the id of a generator
/// that a backend synthesises; the headless backend only reads the name and the length.
/// A value handle: copies share the samples, and a default-made clip stands for "no clip".
///
/// A synthesized clip knows its length at once and makes its samples on the first samples() call
/// (from any thread, once); a run that never plays it never pays for it.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  AudioClip() = default;
  /// A PCM clip: interleaved float samples in -1..1, `channels` per frame, `frequency` frames per second.
  static AudioClip FromSamples(std::string name, std::vector<float> samples, int channels = 1,
                               int frequency = 44100);
  /// A PCM clip of `frames` frames whose samples `make` produces on first use; what it returns is cut
  /// or padded with silence to exactly `frames` × `channels` samples. `recipe` names how `make` makes
  /// them, with a version that changes whenever the samples would: a backend may keep what it made of
  /// them between runs under that name. Empty: nothing is kept, the samples are made in every run.
  static AudioClip FromSynthesis(std::string name, int frames, std::function<std::vector<float>()> make,
                                 int channels = 1, int frequency = 44100, std::string recipe = {});
  /// A clip that a backend synthesises from `generatorId`, lasting `seconds`.
  static AudioClip FromGenerator(std::string name, std::string generatorId, float seconds);

  const std::string& name() const;
  /// Seconds of sound; 0 for an empty clip.
  float length() const;
  int channels() const;
  int frequency() const;
  /// The PCM samples; empty for a generator clip. Valid while any copy of the clip lives. A
  /// synthesized clip makes them here the first time (the caller waits for that).
  const std::vector<float>& samples() const;
  /// The samples for one consumer that reads them and lets them go (a backend converting them to its
  /// own format): the clip's own when they are made already (or were given); otherwise made for this
  /// caller alone and not kept, freed with the result (samples() would make them again). Never null;
  /// empty for a generator clip. Safe from any thread, alongside samples().
  std::shared_ptr<const std::vector<float>> UncachedSamples() const;
  /// Whether samples() would return at once (made already, or nothing to make).
  bool samplesReady() const;
  /// The generator id; empty for a PCM clip.
  const std::string& generator() const;
  /// What makes a synthesized clip's samples, the same in every run (see FromSynthesis); often empty.
  const std::string& recipe() const;
  /// Frames of sound (of a PCM clip; 0 for a generator clip), known before the samples are made.
  std::size_t frames() const;

  bool valid() const { return data_ != nullptr; }
  /// The same for every copy of one clip and different between clips (a cache key); nullptr when empty.
  const void* id() const { return data_.get(); }
  explicit operator bool() const { return valid(); }
  /// Two handles are equal when they share the same sound.
  friend bool operator==(const AudioClip& a, const AudioClip& b) { return a.data_ == b.data_; }

 private:
  struct Data {
    std::string name;
    mutable std::vector<float> samples;
    std::function<std::vector<float>()> make;  // kept once made: UncachedSamples may call it again
    mutable std::once_flag made;
    mutable std::atomic<bool> ready{true};
    std::size_t sampleCount = 0;
    std::string generator;
    std::string recipe;
    int channels = 1;
    int frequency = 44100;
    float seconds = 0;
  };
  std::shared_ptr<const Data> data_;
};

}  // namespace engine
