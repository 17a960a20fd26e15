/*
 * Polls the sleep timeout and the game's state once a frame and passes on changes alone.
 */
#include "app/ScreenSaverGuard.h"

#include "game/GameManager.h"
#include "platform/Services.h"
#include "platform/system/SystemServices.h"

namespace rg {

void ScreenSaverGuard::OnEndOfFrame() {
  const platform::SystemServices* system = platform::CurrentServices().system;
  const bool neverSleep = system && system->SleepTimeout() == platform::SystemServices::kSleepNever;
  const GameManager* gm = GameManager::Instance.Get();
  const bool playing = gm && gm->gameStart && !gm->gamePause;
  const bool hold = neverSleep && playing;
  if (hold == holding_) return;
  // Stored even when no callback is set, so holding() still gives the current answer.
  holding_ = hold;
  if (keepAwake_) keepAwake_(hold);
}

}  // namespace rg
