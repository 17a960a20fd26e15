#pragma once
/// A named sound. Either PCM samples made by our own code (procedural sound) or the id of a generator
/// that a backend synthesises; the headless backend only reads the name and the length.
/// A value handle: copies share the samples, and a default-made clip stands for "no clip".
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  AudioClip() = default;
  /// A PCM clip: interleaved float samples in -1..1, `channels` per frame, `frequency` frames per second.
  static AudioClip FromSamples(std::string name, std::vector<float> samples, int channels = 1,
                               int frequency = 44100);
  /// A clip that a backend synthesises from `generatorId`, lasting `seconds`.
  static AudioClip FromGenerator(std::string name, std::string generatorId, float seconds);

  const std::string& name() const;
  /// Seconds of sound; 0 for an empty clip.
  float length() const;
  int channels() const;
  int frequency() const;
  /// The PCM samples; empty for a generator clip. Valid while any copy of the clip lives.
  const std::vector<float>& samples() const;
  /// The generator id; empty for a PCM clip.
  const std::string& generator() const;

  bool valid() const { return data_ != nullptr; }
  explicit operator bool() const { return valid(); }
  /// Two handles are equal when they share the same sound.
  friend bool operator==(const AudioClip& a, const AudioClip& b) { return a.data_ == b.data_; }

 private:
  struct Data {
    std::string name;
    std::vector<float> samples;
    std::string generator;
    int channels = 1;
    int frequency = 44100;
    float seconds = 0;
  };
  std::shared_ptr<const Data> data_;
};

}  // namespace engine
