#pragma once
/// SdlAudioDevice: the engine's audio device on an SDL audio device, mixed by ChannelMixer.
///
/// Channel 0 is reserved for the music player: a music clip is a PCM chunk played there, looping
/// or once. One-shots take any free channel of the rest (32 by default), so they overlap each other
/// and the music; when every channel is busy the oldest one-shot gives way. A clip's float samples
/// are converted to the device's format and rate once, on its first play, and kept for as long as the
/// device lives (keyed by the clip's shared sound, which the cache keeps alive). A mono clip stays
/// mono (the mixer writes each sample to every output channel); others take the device's channel
/// count. The float samples of a synthesized clip are made for the conversion alone and let go after
/// it: the device keeps only its own copy.
/// Music whose samples are not made yet (a synthesized clip's first play) is made and converted on a
/// worker thread and starts when it is ready, unless it was stopped or replaced in the meantime; the
/// frame that asked for it never waits. Effects are short and are made on their first play.
///
/// Music kept on disk: given a directory (the game's data directory), music with a recipe (AudioClip::
/// FromSynthesis) is not held in memory while it plays. Its first play makes and converts it on the
/// worker as above, writes the converted loop to "<clip name>.pcm" there (MusicFile: keyed by the recipe
/// and the device's format, rate and channels) and lets every sample go; later plays, in this run or
/// the next, find the file and make nothing. The worker then stays as the music's streaming thread: it
/// reads the file into a 64 KiB ring ahead of the mixer (MusicStream), and the audio callback only
/// copies from the ring, so it never waits on the disk. A file that is missing, foreign, truncated or
/// damaged is made again. Where the file cannot be written or read back (a read-only or full data
/// directory), or no thread can start, the music is held in memory as a converted chunk as before, with
/// one log line saying why.
///
/// The output is SDL's default device at 44100 Hz, signed 16-bit stereo, 1024 frames a buffer (rate
/// and channel count as the device prefers), the format SDL_mixer opened, so clips convert and mix to
/// the same samples. At most one device is open at a time: the game has one sound. The device opens and
/// closes SDL's audio subsystem itself, so it may outlive the backend that created it.
#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "backends/sdl/ChannelMixer.h"
#include "backends/sdl/MusicStream.h"
#include "engine/audio/AudioDevice.h"

namespace backends::sdl {

class SdlAudioDevice final : public engine::AudioDevice {
 public:
  static constexpr int kDefaultOneShotChannels = 32;
  /// Frames of float samples put into SDL's converter at a time, and the frames of room left for its
  /// resampler's rounding.
  static constexpr int kConvertBlockFrames = 16384, kConvertSlackFrames = 64;
  /// Bytes of converted samples handed on at a time by the converter.
  static constexpr std::size_t kConvertOutputBytes = 16384;

  /// Opens the default audio output; nullptr, with the reason in `error`, when there is none.
  /// `musicDirectory`: where music is kept between runs (see above); empty: music is held in memory.
  static std::unique_ptr<SdlAudioDevice> Open(std::string& error,
                                              int oneShotChannels = kDefaultOneShotChannels,
                                              std::filesystem::path musicDirectory = {});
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
  /// Clips converted and held in memory so far (music played from its file is not one of them).
  std::size_t convertedClips() const;
  /// Whether the music player plays music from its file now.
  bool musicStreamed() const;
  /// Waits until music being made on the worker is ready (and started, if still wanted), and for music
  /// from its file until it plays or cannot.
  void WaitForMusic();
  /// The file that music of this clip is kept in on this device; empty when it is not kept.
  std::filesystem::path MusicFileFor(const engine::AudioClip& clip) const;
  /// What that file is keyed by: the clip's recipe, frames and channels, and the device's format.
  std::string MusicKeyFor(const engine::AudioClip& clip) const;
  /// The most bytes of PCM the clip converts to on this device: a file that says it holds more is no
  /// file of this music.
  std::uint64_t MusicBytesFor(const engine::AudioClip& clip) const;
  /// Where no thread can start (a browser page without shared memory) music is made here instead, on
  /// the calling thread: the backend calls this at the start of each frame once a first frame was
  /// shown, so the first frame is never held up by it. Does nothing when nothing waits.
  void RunDeferredWork();
  /// The device's output format.
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }

  /// Converts interleaved float samples (`channels` a frame, `frequency` frames a second) to `format`,
  /// `outChannels` and `outFrequency` into `pcm`, whole frames only. A block at a time, so what it holds
  /// at its peak is the samples and the result. False, with the reason in `error`, when SDL cannot
  /// convert them or they convert to nothing.
  static bool ConvertPcm(std::span<const float> samples, int channels, int frequency, Uint16 format,
                         int outChannels, int outFrequency, std::vector<Uint8>& pcm, std::string& error);
  /// The most bytes a conversion of `frames` frames makes: exactly their bytes when the rates agree, a
  /// few frames more than the resampled length when they do not (its rounding).
  static std::size_t ConvertedBytes(std::size_t frames, int frequency, Uint16 format, int outChannels,
                                    int outFrequency);
  /// The same conversion handed to `sink` in parts of whole frames, at most kConvertOutputBytes each, as
  /// it is made: nothing of the size of the result is held (music written straight to its file). A
  /// sink that returns false stops it; the conversion is then false too.
  static bool ConvertPcm(std::span<const float> samples, int channels, int frequency, Uint16 format,
                         int outChannels, int outFrequency,
                         const std::function<bool(std::span<const Uint8>)>& sink, std::string& error);

 private:
  struct Converted {
    engine::AudioClip clip;  // keeps the samples (and so the cache key) alive
    std::vector<Uint8> pcm;  // the device's format; what the mixer plays
    bool mono = false;       // one sample a frame, for every output channel
  };

  struct MusicWish {
    engine::AudioClip clip;  // empty: silent
    bool loop = false;
    float volume = 1;
  };

  /// The music played from its file: the thread that makes the file when needed and then streams it.
  struct MusicJob {
    engine::AudioClip clip;
    std::unique_ptr<MusicStream> stream;  // the mixer reads its ring while the job is the device's
    bool decided = false;                 // it plays, or never will (guarded by the device's mutex_)
    std::atomic<bool> stop{false};        // retired: the thread ends as soon as it can
    std::atomic<bool> settled{false};     // decided, as WaitForMusic sees it
    std::atomic<bool> done{false};        // the thread has nothing left to do: joining it is instant
    std::mutex mutex;                     // for `wake` alone; never held while taking mutex_
    std::condition_variable wake;         // stop or settled changed
    std::thread thread;
  };

  SdlAudioDevice(SDL_AudioDeviceID device, std::unique_ptr<ChannelMixer> mixer, int frequency, Uint16 format,
                 int channels, int oneShotChannels, std::filesystem::path musicDirectory);
  /// The converted chunk of the clip, made now when needed; nullptr when it cannot be. Call with
  /// mutex_ held.
  const Converted* ChunkFor(const engine::AudioClip& clip);
  /// Converts the clip's samples to the device's format (no lock needed; may take long).
  std::unique_ptr<Converted> Convert(const engine::AudioClip& clip, std::string& error) const;
  std::unique_ptr<Converted> Convert(const engine::AudioClip& clip,
                                     const std::shared_ptr<const std::vector<float>>& samples,
                                     std::string& error) const;
  /// False, with the reason in `error`, when there is nothing to convert.
  static bool HasSamples(const engine::AudioClip& clip, const std::vector<float>& samples,
                         std::string& error);
  /// Keeps a conversion and returns it. Call with mutex_ held.
  const Converted* Adopt(const engine::AudioClip& clip, std::unique_ptr<Converted> converted,
                         const std::string& error);
  void PlayMusicNow(const Converted& chunk, bool loop, float volume);
  /// Plays on the mixer's channel at the volume, paused at once while the device is (audio locked).
  void PlayOn(int channel, const Converted& chunk, bool loop, float volume);
  static int Volume(float volume);
  /// Starts the clip's music from its file on a thread of its own; false when no thread can start.
  /// Call with mutex_ held, the music channel halted.
  bool StartMusicJob(const engine::AudioClip& clip);
  /// What the music job's thread does: make the file when needed, play it, keep the ring filled.
  void RunMusicJob(MusicJob& job);
  /// The job stops (the mixer no longer reads its ring); its thread is joined later. Call with mutex_
  /// held, the music channel halted.
  void RetireMusicJob();
  /// Joins the threads of retired jobs that have ended (all of them, when `all`).
  void JoinRetiredJobs(bool all);
  /// Plays the job's stream when the job is still the device's and its clip still wished; marks the job
  /// decided either way. Call with mutex_ held.
  void PlayStreamIfWished(MusicJob& job, std::unique_ptr<MusicStream> stream);
  static void Settle(MusicJob& job);
  static void SDLCALL MixCallback(void* mixer, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_;
  std::unique_ptr<ChannelMixer> mixer_;  // read by SDL's audio thread under the device's lock

  int frequency_;
  Uint16 format_;
  int channels_;
  int oneShotChannels_;
  bool paused_ = false;
  // Guards chunks_, warned_, music_, converting_ (the worker uses them too); taken before the audio
  // lock, never inside it.
  mutable std::mutex mutex_;
  std::unordered_map<const void*, std::unique_ptr<Converted>> chunks_;
  std::set<std::string> warned_;
  MusicWish music_;
  std::set<const void*> converting_;
  std::vector<std::thread> workers_;
  std::vector<std::function<void()>> deferred_;  // work for RunDeferredWork (guarded by mutex_)
  std::filesystem::path musicDirectory_;
  std::shared_ptr<MusicJob> musicJob_;              // the music played from its file (mutex_)
  std::vector<std::shared_ptr<MusicJob>> retired_;  // stopped, their threads not joined yet (mutex_)
};

}  // namespace backends::sdl
