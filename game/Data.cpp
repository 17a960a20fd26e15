#include "game/Data.h"

#include "game/GameManager.h"
#include "screens/UIManager.h"

namespace rg {

engine::Ref<Data> Data::Instance;

void Data::Awake() {
  Instance = this;
  UIManager& ui = *UIManager::Instance;
  if (ui.isRestart) {
    // The restored score is assigned before the game is armed; it never lowers the stored best (see Score).
    gameManager->Score(ui.score);
    gameManager->OnStartGameButtonTap();
  }
  ui.isRestart = false;
  ui.score = 0;
}

}  // namespace rg
