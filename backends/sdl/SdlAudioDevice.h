#pragma once
/// SdlAudioDevice: the engine's audio device on SDL_mixer.
///
/// Channel 0 is reserved for the music player: a music clip is a PCM chunk played there, looping
/// or once. One-shots take any free channel of the rest (32 by default), so they overlap each other
/// and the music; when every channel is busy the oldest one-shot gives way. A clip's float samples
/// are converted to the device's format, rate and channel count once, on its first play, and kept
/// for as long as the device lives (keyed by the clip's shared sound, which the cache keeps alive).
///
/// SDL_mixer is process-wide: at most one device is open at a time. The device opens and closes
/// SDL's audio subsystem itself, so it may outlive the backend that created it.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace backends::sdl {

class SdlAudioDevice final : public engine::AudioDevice {
 public:
  static constexpr int kDefaultOneShotChannels = 32;

  /// Opens the default audio output; nullptr, with the reason in `error`, when there is none.
  static std::unique_ptr<SdlAudioDevice> Open(std::string& error,
                                              int oneShotChannels = kDefaultOneShotChannels);
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  void StartMusic(const engine::AudioClip& clip, bool loop, float volume) override;
  void StopMusic() override;
  void PlayOneShot(const engine::AudioClip& clip, engine::Vector3 position, float volume) override;

  /// Pauses every channel (the app is suspended) or resumes them.
  void SetPaused(bool paused);
  bool paused() const { return paused_; }
  bool musicPlaying() const;
  /// One-shot channels sounding now.
  int oneShotsPlaying() const;
  /// Clips converted so far.
  std::size_t convertedClips() const { return chunks_.size(); }
  /// The device's output format.
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }

 private:
  struct Converted {
    engine::AudioClip clip;  // keeps the samples (and so the cache key) alive
    std::vector<Uint8> pcm;
    Mix_Chunk* chunk = nullptr;
  };

  SdlAudioDevice(int frequency, Uint16 format, int channels, int oneShotChannels);
  Mix_Chunk* ChunkFor(const engine::AudioClip& clip);
  static int Volume(float volume);

  int frequency_;
  Uint16 format_;
  int channels_;
  int oneShotChannels_;
  bool paused_ = false;
  std::unordered_map<const void*, std::unique_ptr<Converted>> chunks_;
  std::set<std::string> warned_;
};

}  // namespace backends::sdl
