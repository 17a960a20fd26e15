#pragma once
/// The menu's own component: shows the instructions once per installation (marker "Instrution"),
/// quits the app on the Escape (Android back) key, and stores the theme of the theme buttons.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"

namespace rg {

class MenuPanel : public engine::Component {
 public:
  engine::Ref<engine::GameObject> panelInstrution;  ///< the instructions panel

  void Start() override;
  void Update() override;
  /// Stores the theme; themed objects pick it up at their next activation.
  void OnThemeButtonTap(int themeNo);
};

}  // namespace rg
