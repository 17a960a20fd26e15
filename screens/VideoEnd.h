#pragma once
/// Goes on when the intro video has played to its end: on the first frame it listens to the player's
/// end-reached event, and EndReached loads the scene that follows the intro (position 1 of the scene
/// list), replacing the current one.
#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class VideoPlayer;
}

namespace rg {

class VideoEnd : public engine::Component {
 public:
  engine::Ref<engine::VideoPlayer> videoPlayer;

  void Start() override;
  void EndReached(engine::VideoPlayer& vp);
};

}  // namespace rg
