#pragma once
/// Removes its object after 5 s of running play (pauses and the end of a game hold the count).
#include "engine/Component.h"
#include "engine/Routine.h"

namespace rg {

class SelfDestroy : public engine::Component {
 public:
  void Start() override;
  engine::Routine DisableTriple(float time);
};

}  // namespace rg
