#pragma once
/// The game's sounds, made in code (scenes/art/Sounds.h): short effects and a seamless music loop, as
/// PCM clips. Made once per process on first use and shared by every run (clips are value handles).
#include "engine/audio/AudioClip.h"

namespace rg {

struct SoundBank {
  engine::AudioClip shot;         ///< a light, soft "pew"
  engine::AudioClip gameOver;     ///< a descending sweep with a rumble
  engine::AudioClip slow;         ///< a downward chirp
  engine::AudioClip triple;       ///< a bright rising arpeggio
  engine::AudioClip powerUpFull;  ///< the slow-bullet pickup: a wobbly bloop
  engine::AudioClip powerUp;      ///< a short sparkle
  engine::AudioClip music;        ///< about 20 s that loop seamlessly
};

const SoundBank& GameSounds();

}  // namespace rg
