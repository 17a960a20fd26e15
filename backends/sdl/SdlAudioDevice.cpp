#include "backends/sdl/SdlAudioDevice.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>

#include "engine/Debug.h"

namespace backends::sdl {

namespace {
constexpr int kMusicChannel = 0;
constexpr int kOneShotGroup = 1;
bool gOpen = false;  // SDL_mixer has one output per process
}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(std::string& error, int oneShotChannels) {
  if (gOpen) {
    error = "an audio device is open already";
    return nullptr;
  }
  oneShotChannels = std::max(oneShotChannels, 1);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("SDL audio could not start: ") + SDL_GetError();
    return nullptr;
  }
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    error = std::string("no audio output: ") + Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&frequency, &format, &channels);
  gOpen = true;
  return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(frequency, format, channels, oneShotChannels));
}

SdlAudioDevice::SdlAudioDevice(int frequency, Uint16 format, int channels, int oneShotChannels)
    : frequency_(frequency), format_(format), channels_(channels), oneShotChannels_(oneShotChannels) {
  Mix_AllocateChannels(oneShotChannels + 1);
  Mix_ReserveChannels(1);  // the music channel never takes a one-shot
  Mix_GroupChannels(1, oneShotChannels, kOneShotGroup);
}

SdlAudioDevice::~SdlAudioDevice() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    music_ = {};
  }
  for (std::thread& w : workers_) w.join();
  Mix_HaltChannel(-1);
  for (auto& [key, c] : chunks_) Mix_FreeChunk(c->chunk);
  chunks_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // the last user of SDL
  gOpen = false;
}

int SdlAudioDevice::Volume(float volume) {
  if (!(volume > 0)) return 0;
  return static_cast<int>(std::lround(std::min(volume, 1.0f) * MIX_MAX_VOLUME));
}

std::size_t SdlAudioDevice::convertedClips() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return chunks_.size();
}

std::unique_ptr<SdlAudioDevice::Converted> SdlAudioDevice::Convert(const engine::AudioClip& clip,
                                                                   std::string& error) const {
  const std::vector<float>& samples = clip.samples();
  if (samples.empty()) {
    error = "has no samples" + (clip.generator().empty() ? std::string()
                                                         : " (generator \"" + clip.generator() +
                                                               "\" is not synthesised by this device)");
    return nullptr;
  }
  auto converted = std::make_unique<Converted>();
  converted->clip = clip;
  SDL_AudioStream* stream =
      SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(clip.channels()), clip.frequency(), format_,
                         static_cast<Uint8>(channels_), frequency_);
  if (!stream) {
    error = std::string("cannot be converted: ") + SDL_GetError();
    return nullptr;
  }
  SDL_AudioStreamPut(stream, samples.data(), static_cast<int>(samples.size() * sizeof(float)));
  SDL_AudioStreamFlush(stream);
  converted->pcm.resize(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream)));
  const int got = SDL_AudioStreamGet(stream, converted->pcm.data(), static_cast<int>(converted->pcm.size()));
  SDL_FreeAudioStream(stream);
  converted->pcm.resize(static_cast<std::size_t>(std::max(got, 0)));
  if (converted->pcm.empty()) {
    error = "converts to nothing";
    return nullptr;
  }
  return converted;
}

Mix_Chunk* SdlAudioDevice::Adopt(const engine::AudioClip& clip, std::unique_ptr<Converted> converted,
                                 const std::string& error) {
  if (converted)
    converted->chunk = Mix_QuickLoad_RAW(converted->pcm.data(), static_cast<Uint32>(converted->pcm.size()));
  if (!converted || !converted->chunk) {
    if (warned_.insert(clip.name()).second)
      engine::Debug::LogWarning("Audio clip \"" + clip.name() + "\" " +
                                (error.empty() ? std::string("cannot be played") : error) +
                                "; it stays silent");
    return nullptr;
  }
  Mix_Chunk* chunk = converted->chunk;
  chunks_.emplace(clip.id(), std::move(converted));
  return chunk;
}

Mix_Chunk* SdlAudioDevice::ChunkFor(const engine::AudioClip& clip) {
  if (!clip.valid()) return nullptr;
  if (auto it = chunks_.find(clip.id()); it != chunks_.end()) return it->second->chunk;
  std::string error;
  std::unique_ptr<Converted> converted = Convert(clip, error);
  return Adopt(clip, std::move(converted), error);
}

void SdlAudioDevice::PlayMusicNow(Mix_Chunk* chunk, bool loop, float volume) {
  Mix_Volume(kMusicChannel, Volume(volume));
  Mix_PlayChannel(kMusicChannel, chunk, loop ? -1 : 0);
  if (paused_) Mix_Pause(kMusicChannel);
}

void SdlAudioDevice::StartMusic(const engine::AudioClip& clip, bool loop, float volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  Mix_HaltChannel(kMusicChannel);
  music_ = {clip, loop, volume};
  if (!clip.valid()) return;
  const bool converted = chunks_.count(clip.id()) != 0;
  if (converted || clip.samplesReady()) {
    if (Mix_Chunk* chunk = ChunkFor(clip)) PlayMusicNow(chunk, loop, volume);
    return;
  }
  if (!converting_.insert(clip.id()).second) return;  // on its way; it plays what is wished then
  auto make = [this, clip] {
    std::string error;
    std::unique_ptr<Converted> made = Convert(clip, error);
    std::lock_guard<std::mutex> done(mutex_);
    converting_.erase(clip.id());
    Mix_Chunk* chunk = Adopt(clip, std::move(made), error);
    if (chunk && music_.clip == clip) PlayMusicNow(chunk, music_.loop, music_.volume);
  };
  try {
    workers_.emplace_back(make);
  } catch (const std::system_error&) {
    // No threads here (a browser page without shared memory): made at the start of the next frame.
    deferred_.push_back(std::move(make));
  }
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
  {
    std::lock_guard<std::mutex> lock(mutex_);
    workers.swap(workers_);
  }
  for (std::thread& w : workers) w.join();
}

void SdlAudioDevice::StopMusic() {
  std::lock_guard<std::mutex> lock(mutex_);
  music_ = {};
  Mix_HaltChannel(kMusicChannel);
}

void SdlAudioDevice::PlayOneShot(const engine::AudioClip& clip, engine::Vector3 /*position*/, float volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  Mix_Chunk* chunk = ChunkFor(clip);
  if (!chunk) return;
  int channel = Mix_GroupAvailable(kOneShotGroup);
  if (channel < 0) {
    channel = Mix_GroupOldest(kOneShotGroup);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
  }
  // The volume is set before the sound starts, so no part of it plays at another channel's volume.
  Mix_Volume(channel, Volume(volume));
  Mix_PlayChannel(channel, chunk, 0);
  if (paused_) Mix_Pause(channel);
}

void SdlAudioDevice::SetPaused(bool paused) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (paused == paused_) return;
  paused_ = paused;
  if (paused)
    Mix_Pause(-1);
  else
    Mix_Resume(-1);
}

bool SdlAudioDevice::musicPlaying() const {
  return Mix_Playing(kMusicChannel) != 0;
}

int SdlAudioDevice::oneShotsPlaying() const {
  int n = 0;
  for (int c = 1; c <= oneShotChannels_; ++c) n += Mix_Playing(c) != 0 ? 1 : 0;
  return n;
}

}  // namespace backends::sdl
