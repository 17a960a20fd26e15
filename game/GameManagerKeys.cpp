// Play from the keyboard and a game controller: the keys do what the play area's touch and the pause
// button do, so a game runs through the same steps whatever the player holds. Aiming lives with the
// rotary control (ControlTwo), the back key in Update, the mute key with the UI manager.
#include "engine/Input.h"
#include "engine/ui/Image.h"
#include "game/GameManager.h"

namespace rg {

void GameManager::PlayKeys() {
  // Only while the play panel shows: on the game-over panel the keys move the focus between its buttons.
  if (!panelGamePlay->activeInHierarchy()) return;
  using engine::GamepadButton;
  using engine::KeyCode;
  namespace Input = engine::Input;
  if (Input::GetKeyDown(KeyCode::P) || Input::GetGamepadButtonDown(GamepadButton::Start)) {
    if (btnPause->gameObject().activeInHierarchy()) {
      OnGamePauseButtonTap();  // the pause button shows only while it may be pressed
      return;
    }
    if (startPauseGame) {
      OnPointerDown();  // paused: resumes as a touch does, through the countdown
      return;
    }
  }
  // Space, Return, pad A: the touch on the play area that starts a game and resumes a paused one.
  if (Input::GetButtonDown("Submit")) OnPointerDown();
}

}  // namespace rg
