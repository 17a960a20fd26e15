/*
 * Logs sound requests with their game time in place of playing them, and finds the device that a
 * request should go to. Requests pass through Audio::Device(), which asks the current runtime for
 * its module and falls back to a shared silent device. The module holds a device at all times, as
 * a null one is replaced by a recorder. Installing twice on one runtime reuses the first module.
 */
#include "engine/audio/AudioDevice.h"

#include "engine/audio/AudioSource.h"

namespace engine {

RecordingAudioDevice::RecordingAudioDevice(std::function<double()> clock) : clock_(std::move(clock)) {
  if (!clock_)
    clock_ = [] {
      // Looked up at each request, so the device may be built before a runtime exists; until then
      // events are stamped 0.
      Runtime* rt = Runtime::CurrentOrNull();
      return rt ? rt->time().time : 0.0;
    };
}

void RecordingAudioDevice::StartMusic(const AudioClip& clip, bool loop, float volume) {
  music_ = clip.name();
  log_.push_back({clock_(), clip.name(), AudioEventKind::MusicStart, volume, loop, clip.length(), {}});
}

void RecordingAudioDevice::StopMusic() {
  // A stop while no clip name is held adds no event, so repeated stops do not inflate Count.
  if (music_.empty()) return;
  music_.clear();
  log_.push_back({clock_(), {}, AudioEventKind::MusicStop, 0, false, 0, {}});
}

void RecordingAudioDevice::PlayOneShot(const AudioClip& clip, Vector3 position, float volume) {
  log_.push_back({clock_(), clip.name(), AudioEventKind::OneShot, volume, false, clip.length(), position});
}

int RecordingAudioDevice::Count(AudioEventKind kind, const std::string& clip) const {
  int n = 0;
  for (const auto& e : log_)
    if (e.kind == kind && (clip.empty() || e.clip == clip)) ++n;
  return n;
}

// The end is exclusive: a shot at 2.0 lasting 0.5 counts at 2.0 but not at 2.5.
int RecordingAudioDevice::OneShotsSoundingAt(double t) const {
  int n = 0;
  for (const auto& e : log_)
    if (e.kind == AudioEventKind::OneShot && e.time <= t && t < e.time + e.length) ++n;
  return n;
}

AudioModule::AudioModule(std::unique_ptr<AudioDevice> device) : device_(std::move(device)) {
  if (!device_) device_ = std::make_unique<RecordingAudioDevice>();
}

void AudioModule::SetDevice(std::unique_ptr<AudioDevice> device) {
  device_ = device ? std::move(device) : std::make_unique<RecordingAudioDevice>();
  // With no owner, a source started on the old device can no longer silence the new one: its
  // Stop() returns before reaching StopMusic.
  musicOwner_ = nullptr;
}

AudioModule& InstallAudio(Runtime& runtime, std::unique_ptr<AudioDevice> device) {
  if (AudioModule* m = runtime.GetModule<AudioModule>()) {
    if (device) m->SetDevice(std::move(device));
    return *m;
  }
  return runtime.AddModule<AudioModule>(std::move(device));
}

namespace Audio {

AudioModule* Installed() {
  Runtime* rt = Runtime::CurrentOrNull();
  return rt ? rt->GetModule<AudioModule>() : nullptr;
}

// The reference is good only until SetDevice destroys that device, so fetch it anew for each
// request.
AudioDevice& Device() {
  static SilentAudioDevice silent;
  AudioModule* m = Installed();
  return m ? m->device() : silent;
}

}  // namespace Audio

}  // namespace engine
