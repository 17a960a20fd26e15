#pragma once
/// A bird that hops between spots: from the first frame on, and for as long as the object stays active,
/// the bird takes the world position and rotation of a spot picked at random, then waits a whole number
/// of seconds from 3 to 9. The same spot may come twice in a row. The routine starts only on the first
/// frame, so after a deactivation the bird stays where it was. The spot list must not be empty.
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Transform.h"

namespace rg {

class BirdPanel : public engine::Component {
 public:
  /// Whole seconds between two hops, both ends drawn.
  static constexpr int kMinWaitSeconds = 3;
  static constexpr int kMaxWaitSeconds = 9;

  std::vector<engine::Ref<engine::Transform>> pos;  ///< the spots
  engine::Ref<engine::Transform> bird;

  BirdPanel();

  void Start() override;

 private:
  engine::Routine ChangePos();
};

}  // namespace rg
