#include "services/SoundManager.h"

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Runtime.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Camera.h"
#include "services/DataManager.h"

namespace rg {

engine::Ref<SoundManager> SoundManager::Instance;

void SoundManager::Awake() {
  if (!engine::PublishSurvivor(Instance, *this)) return;  // the copy that a reload brings along
}

void SoundManager::Update() {
  if (engine::Input::GetKeyDown(engine::KeyCode::Space)) PlayPowerUpSound();
}

void SoundManager::PlayShotSound() {
  PlayEffect(shot);
}
void SoundManager::PlayGameOverSound() {
  PlayEffect(gameOver);
}
void SoundManager::PlaySlowSound() {
  PlayEffect(slow);
}
void SoundManager::PlayTripleSound() {
  PlayEffect(triple);
}
void SoundManager::PlaySlowBulletSound() {
  PlayEffect(powerUpFull);
}

void SoundManager::PlayPowerUpSound() {
  // The common pickup sound stays silent: the switch is read, and `powerUp` is not played.
  static_cast<void>(DataManager::IsSoundEnabled());
}

void SoundManager::PlayBGMusic() {
  m_MyAudioSource->Play();
}
void SoundManager::StopBGMusic() {
  m_MyAudioSource->Stop();
}

void SoundManager::PlayEffect(const engine::AudioClip& clip) {
  if (!DataManager::IsSoundEnabled()) return;  // read at every effect: a flip counts from the next sound
  engine::Camera* cam = engine::Camera::main();
  engine::AudioSource::PlayClipAtPoint(clip, cam ? cam->transform().position() : engine::Vector3{});
}

}  // namespace rg
