#pragma once
/// Audio output, backend-neutral.
///
/// The game hears through one music player and any number of one-shot clips:
///  - music: StartMusic replaces whatever the music player played; StopMusic silences it. One
///    AudioSource at a time owns the music player (the latest one that called Play).
///  - one-shots: PlayOneShot plays a clip once at a world point; one-shots overlap each other and the
///    music, and nothing can stop them.
/// A runtime gets its device from engine::InstallAudio (an AudioModule). Headless runs use the
/// RecordingAudioDevice, which plays nothing and keeps a log of what would have played, so tests
/// can read it; the SDL backend installs its own device at start-up. Without an AudioModule, every
/// request goes to a silent device that forgets it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/RingLog.h"
#include "engine/Runtime.h"
#include "engine/audio/AudioClip.h"

namespace engine {

class AudioSource;

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  /// Starts the music player on `clip` from its beginning, replacing what it played.
  virtual void StartMusic(const AudioClip& clip, bool loop, float volume) = 0;
  /// Silences the music player; nothing happens when it is silent already.
  virtual void StopMusic() = 0;
  /// Plays `clip` once at `position` (world units); overlaps everything else.
  virtual void PlayOneShot(const AudioClip& clip, Vector3 position, float volume) = 0;
};

/// Plays nothing and forgets everything: the device of a runtime without an AudioModule.
class SilentAudioDevice final : public AudioDevice {
 public:
  void StartMusic(const AudioClip&, bool, float) override {}
  void StopMusic() override {}
  void PlayOneShot(const AudioClip&, Vector3, float) override {}
};

enum class AudioEventKind { MusicStart, MusicStop, OneShot };

/// One request that reached the device.
struct AudioEvent {
  double time = 0;   ///< game seconds at the request
  std::string clip;  ///< the clip's name; empty for MusicStop
  AudioEventKind kind = AudioEventKind::OneShot;
  float volume = 1;
  bool loop = false;
  float length = 0;  ///< the clip's length in seconds
  Vector3 position;  ///< one-shots only
};

/// The headless device (and the device of a window without sound): silent, with a log of the latest
/// kLogCapacity requests, so that a run of any length keeps a bounded record.
class RecordingAudioDevice final : public AudioDevice {
 public:
  /// Requests kept: at five shots a second, the last 13 minutes of play.
  static constexpr std::size_t kLogCapacity = 4096;

  /// `clock` gives the game time written into the log; by default the current runtime's time.
  explicit RecordingAudioDevice(std::function<double()> clock = {});

  void StartMusic(const AudioClip& clip, bool loop, float volume) override;
  void StopMusic() override;
  void PlayOneShot(const AudioClip& clip, Vector3 position, float volume) override;

  /// The latest requests (at most kLogCapacity), oldest first.
  const RingLog<AudioEvent>& log() const { return log_; }
  void Clear() { log_.clear(); }
  /// How many requests of that kind (and clip name, when not empty) the log holds.
  int Count(AudioEventKind kind, const std::string& clip = {}) const;
  /// The clip the music player plays now ("" when it is silent). A clip that did not loop counts
  /// until it is stopped, as the device is never told that it ran out.
  const std::string& musicClip() const { return music_; }
  /// One-shots sounding at game time `t`: requested at or before t and not yet at their end.
  int OneShotsSoundingAt(double t) const;

 private:
  std::function<double()> clock_;
  RingLog<AudioEvent> log_{kLogCapacity};
  std::string music_;
};

/// The runtime's audio: owns the device and knows which AudioSource holds the music player.
class AudioModule final : public Module {
 public:
  explicit AudioModule(std::unique_ptr<AudioDevice> device);
  AudioDevice& device() { return *device_; }
  /// Replaces the device (the SDL backend at start-up). The music player's owner is forgotten.
  void SetDevice(std::unique_ptr<AudioDevice> device);
  /// The recording device, or nullptr when another device is installed.
  RecordingAudioDevice* recording() { return dynamic_cast<RecordingAudioDevice*>(device_.get()); }
  /// The source that played music last and has not stopped; nullptr when none.
  AudioSource* musicOwner() const { return musicOwner_.Get(); }

 private:
  friend class AudioSource;
  std::unique_ptr<AudioDevice> device_;
  Ref<AudioSource> musicOwner_;
};

/// Adds the audio module to the runtime once (later calls return it; a non-null `device` then
/// replaces the installed one). Without a device the runtime records instead of playing.
AudioModule& InstallAudio(Runtime& runtime, std::unique_ptr<AudioDevice> device = nullptr);

namespace Audio {
/// The current runtime's device; a silent one when no AudioModule is installed.
AudioDevice& Device();
/// The current runtime's audio module, or nullptr when none is installed.
AudioModule* Installed();
}  // namespace Audio

}  // namespace engine
