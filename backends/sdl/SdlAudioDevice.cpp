#include "backends/sdl/SdlAudioDevice.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <numeric>
#include <system_error>

#include "engine/Debug.h"

namespace backends::sdl {

namespace {
constexpr int kMusicChannel = 0;  // the one-shots take the channels after it
constexpr int kFrequency = 44100, kOutputChannels = 2, kBufferFrames = 1024;
// How often the streaming thread tops its ring up: a 64 KiB ring holds 370 ms of stereo sound or more,
// so it stays 340 ms ahead of the mixer, and a phone's core wakes 40 times a second for it, not 100.
constexpr auto kStreamPeriod = std::chrono::milliseconds(25);
bool gOpen = false;  // the game has one sound: one device at a time

// Reads the audio lock for the span of a scope: the mixer changes only between two buffers.
class AudioLock {
 public:
  explicit AudioLock(SDL_AudioDeviceID device) : device_(device) { SDL_LockAudioDevice(device_); }
  ~AudioLock() { SDL_UnlockAudioDevice(device_); }
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;

 private:
  SDL_AudioDeviceID device_;
};
}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(std::string& error, int oneShotChannels,
                                                     std::filesystem::path musicDirectory) {
  if (gOpen) {
    error = "an audio device is open already";
    return nullptr;
  }
  oneShotChannels = std::max(oneShotChannels, 1);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("SDL audio could not start: ") + SDL_GetError();
    return nullptr;
  }
  auto mixer = std::make_unique<ChannelMixer>(oneShotChannels + 1);
  SDL_AudioSpec wanted{};
  wanted.freq = kFrequency;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = kOutputChannels;
  wanted.samples = kBufferFrames;
  wanted.callback = &SdlAudioDevice::MixCallback;
  wanted.userdata = mixer.get();
  SDL_AudioSpec got{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(
      nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device == 0) {
    error = std::string("no audio output: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  gOpen = true;
  mixer->SetOutputChannels(got.channels);  // before the first buffer: the device opens paused
  std::unique_ptr<SdlAudioDevice> opened(new SdlAudioDevice(device, std::move(mixer), got.freq, got.format,
                                                            got.channels, oneShotChannels,
                                                            std::move(musicDirectory)));
  SDL_PauseAudioDevice(device, 0);  // buffers are asked for from now on
  return opened;
}

SdlAudioDevice::SdlAudioDevice(SDL_AudioDeviceID device, std::unique_ptr<ChannelMixer> mixer, int frequency,
                               Uint16 format, int channels, int oneShotChannels,
                               std::filesystem::path musicDirectory)
    : device_(device),
      mixer_(std::move(mixer)),
      frequency_(frequency),
      format_(format),
      channels_(channels),
      oneShotChannels_(oneShotChannels),
      musicDirectory_(std::move(musicDirectory)) {}

SdlAudioDevice::~SdlAudioDevice() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    music_ = {};
    {
      AudioLock audio(device_);
      mixer_->Halt(kMusicChannel);
    }
    RetireMusicJob();
  }
  for (std::thread& w : workers_) w.join();
  JoinRetiredJobs(true);
  SDL_CloseAudioDevice(device_);  // no buffer is mixed after this: the chunks may go
  chunks_.clear();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // the last user of SDL
  gOpen = false;
}

void SDLCALL SdlAudioDevice::MixCallback(void* mixer, Uint8* stream, int bytes) {
  static_cast<ChannelMixer*>(mixer)->Mix(stream, static_cast<std::size_t>(std::max(bytes, 0)));
}

int SdlAudioDevice::Volume(float volume) {
  if (!(volume > 0)) return 0;
  return static_cast<int>(std::lround(std::min(volume, 1.0f) * ChannelMixer::kMaxVolume));
}

std::size_t SdlAudioDevice::convertedClips() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return chunks_.size();
}

bool SdlAudioDevice::ConvertPcm(std::span<const float> samples, int channels, int frequency, Uint16 format,
                                int outChannels, int outFrequency,
                                const std::function<bool(std::span<const Uint8>)>& sink, std::string& error) {
  channels = std::max(channels, 1);
  const std::size_t inFrames = samples.size() / static_cast<std::size_t>(channels);
  SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(channels), frequency, format,
                                               static_cast<Uint8>(outChannels), outFrequency);
  if (!stream) {
    error = std::string("cannot be converted: ") + SDL_GetError();
    return false;
  }
  const std::size_t frameBytes = static_cast<std::size_t>(SDL_AUDIO_BITSIZE(format) / 8 * outChannels);
  // What the stream made goes to the sink through this, whole frames only: a chunk never ends inside a
  // frame (which would swap the channels of the next), and a part of a frame waits for its rest.
  Uint8 buffer[kConvertOutputBytes];
  std::size_t held = 0, total = 0;
  bool taken = true;
  const auto drain = [&] {
    for (int available; taken && (available = SDL_AudioStreamAvailable(stream)) > 0;) {
      const int room = static_cast<int>(sizeof buffer - held);
      const int got = SDL_AudioStreamGet(stream, buffer + held, std::min(available, room));
      if (got <= 0) break;
      held += static_cast<std::size_t>(got);
      const std::size_t whole = held - held % frameBytes;
      if (whole == 0) continue;
      taken = sink(std::span<const Uint8>(buffer, whole));
      total += whole;
      std::memmove(buffer, buffer + whole, held - whole);
      held -= whole;
    }
  };
  // Put a block, take what it made: the stream never holds more than a block's worth. SDL's resampler
  // starts afresh at each piece put into it, so a clip that is resampled goes in as one piece, which
  // gives the samples it always gave.
  const std::size_t whole = inFrames * static_cast<std::size_t>(channels);
  const std::size_t block = frequency == outFrequency ? static_cast<std::size_t>(kConvertBlockFrames) *
                                                            static_cast<std::size_t>(channels)
                                                      : whole;
  bool ok = true;
  for (std::size_t at = 0; ok && taken && at < whole; at += block) {
    const std::size_t n = std::min(block, whole - at);
    ok = SDL_AudioStreamPut(stream, samples.data() + at, static_cast<int>(n * sizeof(float))) == 0;
    drain();
  }
  ok = ok && taken && SDL_AudioStreamFlush(stream) == 0;
  if (ok) drain();
  // SDL's reason only when SDL failed: a refusing sink is no error of SDL's, and reading SDL's error on a
  // worker thread makes that thread an error buffer that nothing frees.
  if (!ok && taken) error = std::string("cannot be converted: ") + SDL_GetError();
  SDL_FreeAudioStream(stream);
  if (!taken) {
    error = "cannot be converted: its samples were refused";
    return false;
  }
  if (ok && total == 0) {
    error = "converts to nothing";
    return false;
  }
  return ok;
}

std::size_t SdlAudioDevice::ConvertedBytes(std::size_t frames, int frequency, Uint16 format, int outChannels,
                                           int outFrequency) {
  if (frequency != outFrequency && frequency > 0)
    frames = (frames * static_cast<std::size_t>(outFrequency) + static_cast<std::size_t>(frequency) - 1) /
                 static_cast<std::size_t>(frequency) +
             kConvertSlackFrames;
  return frames * static_cast<std::size_t>(SDL_AUDIO_BITSIZE(format) / 8 * outChannels);
}

bool SdlAudioDevice::ConvertPcm(std::span<const float> samples, int channels, int frequency, Uint16 format,
                                int outChannels, int outFrequency, std::vector<Uint8>& pcm,
                                std::string& error) {
  pcm.clear();
  // The result is sized once (it grows only if the resampler's rounding is ever more than its room).
  pcm.reserve(ConvertedBytes(samples.size() / static_cast<std::size_t>(std::max(channels, 1)), frequency,
                             format, outChannels, outFrequency));
  const bool ok = ConvertPcm(
      samples, channels, frequency, format, outChannels, outFrequency,
      [&pcm](std::span<const Uint8> part) {
        pcm.insert(pcm.end(), part.begin(), part.end());
        return true;
      },
      error);
  if (!ok) pcm.clear();
  return ok;
}

std::unique_ptr<SdlAudioDevice::Converted> SdlAudioDevice::Convert(const engine::AudioClip& clip,
                                                                   std::string& error) const {
  // Made for this conversion alone when the clip has not made them yet: freed when it is done.
  return Convert(clip, clip.UncachedSamples(), error);
}

std::unique_ptr<SdlAudioDevice::Converted> SdlAudioDevice::Convert(
    const engine::AudioClip& clip, const std::shared_ptr<const std::vector<float>>& samples,
    std::string& error) const {
  if (!HasSamples(clip, *samples, error)) return nullptr;
  auto converted = std::make_unique<Converted>();
  converted->clip = clip;
  converted->mono = clip.channels() == 1;
  if (!ConvertPcm(*samples, clip.channels(), clip.frequency(), format_, converted->mono ? 1 : channels_,
                  frequency_, converted->pcm, error))
    return nullptr;
  return converted;
}

bool SdlAudioDevice::HasSamples(const engine::AudioClip& clip, const std::vector<float>& samples,
                                std::string& error) {
  if (!samples.empty()) return true;
  error = "has no samples" + (clip.generator().empty() ? std::string()
                                                       : " (generator \"" + clip.generator() +
                                                             "\" is not synthesised by this device)");
  return false;
}

const SdlAudioDevice::Converted* SdlAudioDevice::Adopt(const engine::AudioClip& clip,
                                                       std::unique_ptr<Converted> converted,
                                                       const std::string& error) {
  if (!converted) {
    if (warned_.insert(clip.name()).second)
      engine::Debug::LogWarning("Audio clip \"" + clip.name() + "\" " +
                                (error.empty() ? std::string("cannot be played") : error) +
                                "; it stays silent");
    return nullptr;
  }
  const Converted* chunk = converted.get();
  chunks_.emplace(clip.id(), std::move(converted));
  return chunk;
}

const SdlAudioDevice::Converted* SdlAudioDevice::ChunkFor(const engine::AudioClip& clip) {
  if (!clip.valid()) return nullptr;
  if (auto it = chunks_.find(clip.id()); it != chunks_.end()) return it->second.get();
  std::string error;
  std::unique_ptr<Converted> converted = Convert(clip, error);
  return Adopt(clip, std::move(converted), error);
}

void SdlAudioDevice::PlayOn(int channel, const Converted& chunk, bool loop, float volume) {
  AudioLock audio(device_);
  // The volume is set with the start, so no part of the sound plays at the channel's old volume.
  mixer_->SetVolume(channel, Volume(volume));
  mixer_->Play(channel, chunk.pcm, loop, SDL_GetTicks(), chunk.mono);
  if (paused_) mixer_->Pause(channel);
}

void SdlAudioDevice::PlayMusicNow(const Converted& chunk, bool loop, float volume) {
  PlayOn(kMusicChannel, chunk, loop, volume);
}

void SdlAudioDevice::StartMusic(const engine::AudioClip& clip, bool loop, float volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  {
    AudioLock audio(device_);
    mixer_->Halt(kMusicChannel);
  }
  // A job still making this clip's file plays the new wish when it is ready; any other job ends.
  if (musicJob_ && (musicJob_->decided || !(musicJob_->clip == clip))) RetireMusicJob();
  JoinRetiredJobs(false);
  music_ = {clip, loop, volume};
  if (!clip.valid()) return;
  const bool converted = chunks_.count(clip.id()) != 0;
  if (!converted && !MusicFileFor(clip).empty()) {
    if (musicJob_ || StartMusicJob(clip)) return;
    if (warned_.insert("stream " + clip.name()).second)
      engine::Debug::Log("Music \"" + clip.name() +
                         "\" is held in memory: no thread can stream it from its file");
  }
  if (converted || clip.samplesReady()) {
    if (const Converted* chunk = ChunkFor(clip)) PlayMusicNow(*chunk, loop, volume);
    return;
  }
  if (!converting_.insert(clip.id()).second) return;  // on its way; it plays what is wished then
  auto make = [this, clip] {
    std::string error;
    std::unique_ptr<Converted> made = Convert(clip, error);
    std::lock_guard<std::mutex> done(mutex_);
    converting_.erase(clip.id());
    const Converted* chunk = Adopt(clip, std::move(made), error);
    if (chunk && music_.clip == clip) PlayMusicNow(*chunk, music_.loop, music_.volume);
  };
  try {
    workers_.emplace_back(make);
  } catch (const std::system_error&) {
    // No threads here (a browser page without shared memory): made at the start of the next frame.
    deferred_.push_back(std::move(make));
  }
}

std::filesystem::path SdlAudioDevice::MusicFileFor(const engine::AudioClip& clip) const {
  if (musicDirectory_.empty() || clip.recipe().empty() || clip.name().empty()) return {};
  for (char c : clip.name())
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return {};
  return musicDirectory_ / (clip.name() + ".pcm");
}

std::string SdlAudioDevice::MusicKeyFor(const engine::AudioClip& clip) const {
  char format[8];
  std::snprintf(format, sizeof format, "%04x", static_cast<unsigned>(format_));
  const int outChannels = clip.channels() == 1 ? 1 : channels_;
  return clip.recipe() + "; " + std::to_string(clip.frames()) + " frames of " +
         std::to_string(clip.channels()) + " channels at " + std::to_string(clip.frequency()) +
         " Hz; as SDL audio format " + format + ", " + std::to_string(outChannels) + " channels at " +
         std::to_string(frequency_) + " Hz";
}

std::uint64_t SdlAudioDevice::MusicBytesFor(const engine::AudioClip& clip) const {
  return ConvertedBytes(clip.frames(), clip.frequency(), format_, clip.channels() == 1 ? 1 : channels_,
                        frequency_);
}

bool SdlAudioDevice::StartMusicJob(const engine::AudioClip& clip) {
  auto job = std::make_shared<MusicJob>();
  job->clip = clip;
  try {
    // The job lives until its thread is joined (musicJob_, then retired_), so the thread may hold it bare.
    job->thread = std::thread([this, raw = job.get()] {
      RunMusicJob(*raw);
      raw->done = true;
    });
  } catch (const std::system_error&) {
    return false;
  }
  musicJob_ = std::move(job);  // the thread waits for mutex_ before it reads this
  return true;
}

void SdlAudioDevice::Settle(MusicJob& job) {
  {
    std::lock_guard<std::mutex> lock(job.mutex);
    job.settled = true;
  }
  job.wake.notify_all();
}

void SdlAudioDevice::PlayStreamIfWished(MusicJob& job, std::unique_ptr<MusicStream> stream) {
  job.decided = true;
  if (musicJob_.get() != &job || job.stop || !(music_.clip == job.clip)) return;
  stream->SetLoop(music_.loop);
  stream->Fill();  // a full ring before the first buffer
  job.stream = std::move(stream);
  AudioLock audio(device_);
  mixer_->SetVolume(kMusicChannel, Volume(music_.volume));
  mixer_->PlayStream(kMusicChannel, job.stream->ring(), SDL_GetTicks(), job.clip.channels() == 1);
  if (paused_) mixer_->Pause(kMusicChannel);
}

void SdlAudioDevice::RunMusicJob(MusicJob& job) {
  const engine::AudioClip& clip = job.clip;
  const std::filesystem::path path = MusicFileFor(clip);
  const std::string key = MusicKeyFor(clip);
  const std::uint64_t maxBytes = MusicBytesFor(clip);
  auto stream = std::make_unique<MusicStream>();
  std::string why;
  const MusicFile::State found = stream->Open(path, key, maxBytes, why);
  if (found != MusicFile::State::Open) {
    if (found == MusicFile::State::Rejected)
      engine::Debug::LogWarning("Music file " + why + "; it is made again");
    // Made here, as on a first play without a file, and converted straight into the file: what is held
    // on the way is the float samples and a block.
    const std::shared_ptr<const std::vector<float>> samples = clip.UncachedSamples();
    std::string error;
    MusicFile::Writer writer;
    bool written = false;
    const bool converted =
        HasSamples(clip, *samples, error) && writer.Begin(path, key) &&
        ConvertPcm(
            *samples, clip.channels(), clip.frequency(), format_, clip.channels() == 1 ? 1 : channels_,
            frequency_, [&writer](std::span<const Uint8> part) { return writer.Append(part); }, error) &&
        (written = writer.Commit());
    std::string kept = writer.error();
    // The file refused the samples (a full disk), not the converter: it is converted into memory.
    if (!kept.empty()) error.clear();
    if (!converted || !written || stream->Open(path, key, maxBytes, kept) != MusicFile::State::Open) {
      // The data directory cannot keep it (or it has nothing to play): held in memory as a chunk, as music
      // without a file is, or silent with the clip's one warning.
      std::unique_ptr<Converted> made = error.empty() ? Convert(clip, samples, error) : nullptr;
      std::lock_guard<std::mutex> lock(mutex_);
      if (made)
        engine::Debug::LogWarning("Music \"" + clip.name() + "\" is held in memory (" +
                                  std::to_string(made->pcm.size() / 1024) +
                                  " KiB): it cannot be kept in the data directory: " + kept);
      const Converted* chunk = Adopt(clip, std::move(made), error);
      job.decided = true;
      if (chunk && musicJob_.get() == &job && !job.stop && music_.clip == clip)
        PlayMusicNow(*chunk, music_.loop, music_.volume);
      Settle(job);
      return;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    PlayStreamIfWished(job, std::move(stream));
  }
  Settle(job);
  // Streams until the job is retired: the ring is topped up every period, long before it runs dry.
  std::unique_lock<std::mutex> lock(job.mutex);
  while (job.stream && !job.stop) {
    lock.unlock();
    if (!job.stream->Fill())
      engine::Debug::LogWarning("Music file " + path.string() + " cannot be read any more; the music stops");
    lock.lock();
    if (job.stream->ended()) break;
    job.wake.wait_for(lock, kStreamPeriod, [&job] { return job.stop.load(); });
  }
}

void SdlAudioDevice::RetireMusicJob() {
  if (!musicJob_) return;
  {
    std::lock_guard<std::mutex> lock(musicJob_->mutex);
    musicJob_->stop = true;
  }
  musicJob_->wake.notify_all();
  retired_.push_back(std::move(musicJob_));
  musicJob_.reset();
}

void SdlAudioDevice::JoinRetiredJobs(bool all) {
  std::vector<std::shared_ptr<MusicJob>> joining;
  if (all) {
    std::lock_guard<std::mutex> lock(mutex_);
    joining.swap(retired_);
  } else {
    // Called with mutex_ held: only threads that have ended, which need it no more.
    auto ended =
        std::stable_partition(retired_.begin(), retired_.end(), [](const auto& job) { return !job->done; });
    joining.assign(std::make_move_iterator(ended), std::make_move_iterator(retired_.end()));
    retired_.erase(ended, retired_.end());
  }
  for (const auto& job : joining) job->thread.join();
}

bool SdlAudioDevice::musicStreamed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!musicJob_ || !musicJob_->stream) return false;
  AudioLock audio(device_);
  return mixer_->Playing(kMusicChannel);
}

void SdlAudioDevice::RunDeferredWork() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work.swap(deferred_);
  }
  for (auto& job : work) job();
}

void SdlAudioDevice::WaitForMusic() {
  RunDeferredWork();
  std::vector<std::thread> workers;
  std::shared_ptr<MusicJob> job;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    workers.swap(workers_);
    job = musicJob_;
  }
  for (std::thread& w : workers) w.join();
  if (job) {
    std::unique_lock<std::mutex> lock(job->mutex);
    job->wake.wait(lock, [&job] { return job->settled.load(); });
  }
  JoinRetiredJobs(true);
}

void SdlAudioDevice::StopMusic() {
  std::lock_guard<std::mutex> lock(mutex_);
  music_ = {};
  {
    AudioLock audio(device_);
    mixer_->Halt(kMusicChannel);
  }
  // A job still making the file finishes it for the next start, and plays nothing.
  if (musicJob_ && musicJob_->decided) RetireMusicJob();
}

void SdlAudioDevice::PlayOneShot(const engine::AudioClip& clip, engine::Vector3 /*position*/, float volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Converted* chunk = ChunkFor(clip);
  if (!chunk) return;
  int channel = -1;
  {
    // Any free one-shot channel; with none, the one that started first gives way.
    AudioLock audio(device_);
    channel = mixer_->FirstFree(kMusicChannel + 1, oneShotChannels_);
    if (channel < 0) channel = mixer_->Oldest(kMusicChannel + 1, oneShotChannels_);
  }
  if (channel >= 0) PlayOn(channel, *chunk, false, volume);
}

void SdlAudioDevice::SetPaused(bool paused) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (paused == paused_) return;
  paused_ = paused;
  AudioLock audio(device_);
  if (paused)
    mixer_->Pause(-1);
  else
    mixer_->Resume(-1);
}

bool SdlAudioDevice::musicPlaying() const {
  AudioLock audio(device_);
  return mixer_->Playing(kMusicChannel);
}

int SdlAudioDevice::oneShotsPlaying() const {
  AudioLock audio(device_);
  int n = 0;
  for (int c = kMusicChannel + 1; c <= oneShotChannels_; ++c) n += mixer_->Playing(c) ? 1 : 0;
  return n;
}

}  // namespace backends::sdl
