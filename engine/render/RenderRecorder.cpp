/*
 * Refills one frame record per draw phase: the world's items first, then the UI's, then those of
 * the added layers.
 */
#include "engine/render/RenderRecorder.h"

namespace engine {

void RenderRecorder::OnDraw() {
  last_ = CollectWorld(runtime_);
  CollectUi(runtime_, last_.items);
  for (const auto& layer : layers_) layer(runtime_, last_.items);
  ++framesDrawn_;
}

RenderRecorder& InstallRenderRecorder(Runtime& runtime) {
  if (RenderRecorder* r = runtime.GetModule<RenderRecorder>()) return *r;
  return runtime.AddModule<RenderRecorder>(runtime);
}

}  // namespace engine
