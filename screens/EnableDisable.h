#pragma once
/// Restarts an object: `startTime` seconds after every activation, and every `repeatTime` seconds after
/// that, switches objToOnOff off and on again in the same frame, so that what it does on activation (a
/// particle burst, an animation) starts over. Deactivation cancels the restarts.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"

namespace rg {

class EnableDisable : public engine::Component {
 public:
  engine::Ref<engine::GameObject> objToOnOff;
  float startTime = 1;
  float repeatTime = 5;

  EnableDisable();

  void OnEnable() override;
  void OnDisable() override;
  void ObjectOn();
};

}  // namespace rg
