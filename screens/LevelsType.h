#pragma once
/// The level selector of the menu: steps through the level names with wrap-around in both directions,
/// shows the chosen name on the menu and the play screen, and writes the choice into
/// UIManager::levelType. The level list must not be empty.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine::ui {
class Text;
}

namespace rg {

class LevelsType : public engine::Component {
 public:
  std::vector<std::string> stringLevel;            ///< one name per level, index = levelType
  engine::Ref<engine::ui::Text> txtLevel;          ///< level name on the menu
  engine::Ref<engine::ui::Text> txtLevelGamePlay;  ///< level name on the play screen

  /// The activation handler; the game controller also calls it when a game starts. Shows
  /// UIManager::levelType on both labels without writing it.
  void OnEnable() override;
  void OnNextButtonTap();
  void OnPrevButtonTap();

 private:
  void ShowLevel();
  int i = 1;  ///< index of the level shown
};

}  // namespace rg
