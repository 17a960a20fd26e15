#pragma once
/// The game's sounds, made in code: short effects and a looping music bar, as PCM clips.
/// Made once per process on first use and shared by every run (clips are value handles).
#include "engine/audio/AudioClip.h"

namespace rg {

struct SoundBank {
  engine::AudioClip shot;         ///< a short high blip
  engine::AudioClip gameOver;     ///< a falling tone
  engine::AudioClip slow;         ///< a wobbling falling tone
  engine::AudioClip triple;       ///< three rising blips
  engine::AudioClip powerUpFull;  ///< a rising sweep
  engine::AudioClip powerUp;      ///< a soft blip
  engine::AudioClip music;        ///< eight seconds that loop seamlessly
};

const SoundBank& GameSounds();

}  // namespace rg
