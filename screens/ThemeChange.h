#pragma once
/// On every object with a picture per theme: shows the picture of the stored "theme" at each
/// activation (0 or absent: the first, 1: the second, any other value: both as they are).
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"

namespace rg {

class ThemeChange : public engine::Component {
 public:
  engine::Ref<engine::GameObject> imgEnemy0;  ///< picture of theme 0
  engine::Ref<engine::GameObject> imgEnemy1;  ///< picture of theme 1

  void OnEnable() override;
};

}  // namespace rg
