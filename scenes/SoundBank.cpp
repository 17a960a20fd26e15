// The bank hands out the synthesized clips of scenes/art/Sounds.h under the sound manager's field names.
#include "scenes/SoundBank.h"

#include "scenes/art/Sounds.h"

namespace rg {

const SoundBank& GameSounds() {
  static const SoundBank bank{
      .shot = MakeShotClip(),
      .gameOver = MakeGameOverClip(),
      .slow = MakeSlowClip(),
      .triple = MakeTripleClip(),
      .powerUpFull = MakeSlowBulletClip(),
      .powerUp = MakePowerUpClip(),
      .music = MakeMusicLoop(),
  };
  return bank;
}

}  // namespace rg
