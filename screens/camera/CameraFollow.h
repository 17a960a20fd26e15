#pragma once
/// Keeps its object (a camera) at a fixed offset from a followed transform, without smoothing. The
/// placement runs in LateUpdate, after the frame's movers, so the view never trails by a frame.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace rg {

class CameraFollow : public engine::Component {
 public:
  engine::Ref<engine::Transform> player;  ///< the followed object; empty: the camera stays put
  engine::Vector3 offset;                 ///< world units from the followed object

  void LateUpdate() override;
};

}  // namespace rg
