/*
 * Turns play and stop calls on a component into device requests and works out the playing state
 * from game time. The device never reports back, so playing_ and startTime_ are all a source knows
 * about its music. The module's musicOwner_ settles which source may silence the shared music
 * player. Enabling and disabling the component go through the same Play and Stop.
 */
#include "engine/audio/AudioSource.h"

#include <cmath>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioDevice.h"

namespace engine {

namespace {
double Now() {
  Runtime* rt = Runtime::CurrentOrNull();
  return rt ? rt->time().time : 0.0;
}
}  // namespace

void AudioSource::Play() {
  if (!clip) {
    Debug::LogWarning("AudioSource on '" + name() + "' has no clip to play", this);
    return;
  }
  if (AudioModule* m = Audio::Installed()) {
    AudioSource* previous = m->musicOwner_.Get();
    // The old owner is only marked as stopped. No StopMusic is sent, since StartMusic replaces its
    // clip anyway.
    if (previous && previous != this) previous->playing_ = false;
    m->musicOwner_ = this;
  }
  Audio::Device().StartMusic(clip, loop, volume);
  playing_ = true;
  startTime_ = Now();
}

void AudioSource::Stop() {
  if (!playing_) return;
  playing_ = false;
  AudioModule* m = Audio::Installed();
  if (m && m->musicOwner_.Get() != this) return;  // another source took the music player over
  if (m) m->musicOwner_ = nullptr;
  Audio::Device().StopMusic();
}

bool AudioSource::isPlaying() const {
  if (!playing_) return false;
  // A clip without a positive length has no known end, so it counts as playing until Stop().
  if (loop || clip.length() <= 0) return true;
  return Now() - startTime_ < clip.length();
}

float AudioSource::time() const {
  if (!isPlaying()) return 0;
  double t = Now() - startTime_;
  // Seven seconds into a 3-second loop gives 1. The length check keeps fmod from dividing by zero.
  if (loop && clip.length() > 0) t = std::fmod(t, static_cast<double>(clip.length()));
  return static_cast<float>(t);
}

void AudioSource::PlayOneShot(const AudioClip& oneShot, float volumeScale) {
  if (!oneShot) {
    Debug::LogWarning("PlayOneShot on '" + name() + "' was given no clip", this);
    return;
  }
  // The position is read once, so a sound does not follow the object afterwards.
  Audio::Device().PlayOneShot(oneShot, transform().position(), volume * volumeScale);
}

void AudioSource::PlayClipAtPoint(const AudioClip& clip, Vector3 position, float volume) {
  if (!clip) {
    Debug::LogWarning("PlayClipAtPoint was given no clip");
    return;
  }
  Audio::Device().PlayOneShot(clip, position, volume);
}

void AudioSource::OnEnable() {
  // Testing clip here keeps a source without one from warning at every activation.
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  Stop();
}

}  // namespace engine
