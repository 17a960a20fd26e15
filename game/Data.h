#pragma once
/// The panel registry of a game scene, published in `Data::Instance` at creation. At its creation it also
/// re-arms a game after a reload for a restart or a continue, with the score the continue carried over.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"

namespace rg {

class GameManager;

class Data : public engine::Component {
 public:
  static engine::Ref<Data> Instance;

  engine::Ref<engine::GameObject> panelMenu;
  engine::Ref<engine::GameObject> panelGame;
  engine::Ref<GameManager> gameManager;
  engine::Ref<engine::GameObject> btnMenu;

  void Awake() override;
};

}  // namespace rg
