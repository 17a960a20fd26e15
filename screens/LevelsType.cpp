/*
 * Steps an index through the level names and shows the chosen one. A tap stores the index in
 * UIManager only after ShowLevel has accepted it, so an index that at() rejects by throwing is
 * never stored.
 */
#include "screens/LevelsType.h"

#include "engine/ui/Text.h"
#include "screens/UIManager.h"

namespace rg {

void LevelsType::OnEnable() {
  i = UIManager::Instance->levelType;
  ShowLevel();
}

void LevelsType::OnNextButtonTap() {
  const int n = static_cast<int>(stringLevel.size());
  i = i + 1 < n ? i + 1 : 0;
  ShowLevel();
  UIManager::Instance->levelType = i;
}

void LevelsType::OnPrevButtonTap() {
  const int n = static_cast<int>(stringLevel.size());
  // With 3 names, stepping back from 0 gives 2.
  i = i < 1 ? n - 1 : i - 1;
  ShowLevel();
  UIManager::Instance->levelType = i;
}

void LevelsType::ShowLevel() {
  const std::string& name = stringLevel.at(static_cast<std::size_t>(i));
  txtLevel->text(name);
  txtLevelGamePlay->text(name);
}

}  // namespace rg
