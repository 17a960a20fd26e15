#pragma once
/// SdlAudioDevice: the engine's audio device on SDL_mixer.
///
/// Channel 0 is reserved for the music player: a music clip is a PCM chunk played there, looping
/// or once. One-shots take any free channel of the rest (32 by default), so they overlap each other
/// and the music; when every channel is busy the oldest one-shot gives way. A clip's float samples
/// are converted to the device's format, rate and channel count once, on its first play, and kept
/// for as long as the device lives (keyed by the clip's shared sound, which the cache keeps alive).
/// Music whose samples are not made yet (a synthesized clip's first play) is made and converted on a
/// worker thread and starts when it is ready, unless it was stopped or replaced in the meantime; the
/// frame that asked for it never waits. Effects are short and are made on their first play.
///
/// SDL_mixer is process-wide: at most one device is open at a time. The device opens and closes
/// SDL's audio subsystem itself, so it may outlive the backend that created it.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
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
  std::size_t convertedClips() const;
  /// Waits until music being made on the worker is ready (and started, if still wanted).
  void WaitForMusic();
  /// Where no thread can start (a browser page without shared memory) music is made here instead, on
  /// the calling thread: the backend calls this at the start of each frame, so a first frame is never
  /// held up by it. Does nothing when nothing waits.
  void RunDeferredWork();
  /// The device's output format.
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }

 private:
  struct Converted {
    engine::AudioClip clip;  // keeps the samples (and so the cache key) alive
    std::vector<Uint8> pcm;
    Mix_Chunk* chunk = nullptr;
  };

  struct MusicWish {
    engine::AudioClip clip;  // empty: silent
    bool loop = false;
    float volume = 1;
  };

  SdlAudioDevice(int frequency, Uint16 format, int channels, int oneShotChannels);
  /// The converted chunk of the clip, made now when needed. Call with mutex_ held.
  Mix_Chunk* ChunkFor(const engine::AudioClip& clip);
  /// Converts the clip's samples to the device's format (no lock needed; may take long).
  std::unique_ptr<Converted> Convert(const engine::AudioClip& clip, std::string& error) const;
  /// Keeps a conversion and returns its chunk. Call with mutex_ held.
  Mix_Chunk* Adopt(const engine::AudioClip& clip, std::unique_ptr<Converted> converted,
                   const std::string& error);
  void PlayMusicNow(Mix_Chunk* chunk, bool loop, float volume);
  static int Volume(float volume);

  int frequency_;
  Uint16 format_;
  int channels_;
  int oneShotChannels_;
  bool paused_ = false;
  mutable std::mutex mutex_;  // guards chunks_, warned_, music_, converting_ (the worker uses them too)
  std::unordered_map<const void*, std::unique_ptr<Converted>> chunks_;
  std::set<std::string> warned_;
  MusicWish music_;
  std::set<const void*> converting_;
  std::vector<std::thread> workers_;
  std::vector<std::function<void()>> deferred_;  // work for RunDeferredWork (guarded by mutex_)
};

}  // namespace backends::sdl
