#pragma once
/// AudioSource: a player on a game object. Play/Stop drive the runtime's one music player (see
/// AudioDevice.h): the latest source that called Play owns it, and a source that loses it to another
/// one stops playing. PlayOneShot and PlayClipAtPoint fire clips that overlap and cannot be stopped.
///
/// A source with playOnAwake plays its clip at every activation; deactivating or destroying its object
/// stops it. isPlaying follows game time: a clip that does not loop ends after its length.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/audio/AudioClip.h"

namespace engine {

class AudioSource : public Component {
 public:
  AudioClip clip;
  bool loop = false;
  float volume = 1;  ///< 0..1
  bool playOnAwake = true;

  /// Plays `clip` from its start on the music player. Without a clip: a warning, nothing plays.
  void Play();
  /// Stops this source; the music player goes silent if this source held it.
  void Stop();
  bool isPlaying() const;
  /// Seconds since Play (wrapped for a looping clip); 0 when not playing.
  float time() const;
  /// Plays `oneShot` once at this object's position, at volume × volumeScale.
  void PlayOneShot(const AudioClip& oneShot, float volumeScale = 1);
  /// Plays `clip` once at a world point, with no source of its own.
  static void PlayClipAtPoint(const AudioClip& clip, Vector3 position, float volume = 1);

  void OnEnable() override;
  void OnDisable() override;

 private:
  bool playing_ = false;
  double startTime_ = 0;
};

}  // namespace engine
