#pragma once
/// The single sound player. Effects are one-shots at the main camera's position, each played only
/// while the sound switch (DataManager::IsSoundEnabled) is on at that moment; the music player is a
/// source on a child object that survives scene loads with the manager. The music switch is never
/// consulted here: the UI manager and the settings panel start and stop the music.
///
/// Creation: the first manager publishes itself in Instance and survives scene loads; a copy brought
/// by a later load destroys its own object.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/audio/AudioClip.h"

namespace engine {
class AudioSource;
}

namespace rg {

class SoundManager : public engine::Component {
 public:
  static engine::Ref<SoundManager> Instance;

  engine::Ref<engine::AudioSource> m_MyAudioSource;  ///< the music player (clip and looping: scene data)
  engine::AudioClip powerUp;                         ///< the common pickup sound; nothing plays it
  engine::AudioClip shot;                            ///< once per firing beat
  engine::AudioClip gameOver;                        ///< at game over
  engine::AudioClip slow;                            ///< slow-enemies pickup
  engine::AudioClip triple;                          ///< extra-guns pickup
  engine::AudioClip powerUpFull;                     ///< slow-bullets pickup

  void Awake() override;
  /// The Space key calls PlayPowerUpSound.
  void Update() override;

  void PlayShotSound();
  void PlayGameOverSound();
  void PlaySlowSound();
  void PlayTripleSound();
  void PlaySlowBulletSound();
  /// Reads the sound switch and plays nothing: the common pickup sound stays silent.
  void PlayPowerUpSound();
  /// Starts the music player; does not consult the music switch.
  void PlayBGMusic();
  void StopBGMusic();

 private:
  void PlayEffect(const engine::AudioClip& clip);
};

}  // namespace rg
