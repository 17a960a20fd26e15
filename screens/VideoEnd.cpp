#include "screens/VideoEnd.h"

#include "engine/Runtime.h"
#include "engine/video/VideoPlayer.h"

namespace rg {

namespace {
constexpr int kSceneAfterIntro = 1;  // the scene list's position of the scene that follows the intro
}

void VideoEnd::Start() {
  engine::Ref<VideoEnd> self(this);
  videoPlayer->loopPointReached.AddListener([self](engine::VideoPlayer& vp) {
    if (self) self->EndReached(vp);
  });
}

void VideoEnd::EndReached(engine::VideoPlayer& /*vp*/) {
  engine::SceneManager::LoadScene(kSceneAfterIntro);
}

}  // namespace rg
