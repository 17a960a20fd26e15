#pragma once
/// RenderRecorder: a record of each frame's drawing for tests. In every frame's draw phase it collects
/// what is drawn (DrawList.h: the world, then the UI, the same lists a renderer paints) and keeps it
/// until the next frame, so tests read what the player would see without pixels. More layers on top
/// can be added with AddLayer. A runtime has none unless a test installs it: building the record
/// costs more than a headless frame's game logic, and the game never reads it.
#include <functional>
#include <vector>

#include "engine/Runtime.h"
#include "engine/render/DrawList.h"

namespace engine {

class RenderRecorder final : public Module {
 public:
  /// Appends a layer's items after the UI's, in the order layers were added.
  using Layer = std::function<void(Runtime& runtime, std::vector<DrawItem>& items)>;

  explicit RenderRecorder(Runtime& runtime) : runtime_(runtime) {}
  void AddLayer(Layer layer) { layers_.push_back(std::move(layer)); }

  /// The latest frame drawn; empty before the first one.
  const DrawFrame& lastFrame() const { return last_; }
  int framesDrawn() const { return framesDrawn_; }

  void OnDraw() override;

 private:
  Runtime& runtime_;
  std::vector<Layer> layers_;
  DrawFrame last_;
  int framesDrawn_ = 0;
};

/// Adds the recorder to the runtime, or returns the one it has.
RenderRecorder& InstallRenderRecorder(Runtime& runtime);

}  // namespace engine
