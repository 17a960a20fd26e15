// The draw record (engine::RenderRecorder) is built only where a test asks for it, and then lists what
// the renderer drew in that frame, in the same order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/sdl/SdlBackend.h"
#include "backends/sdl/SdlRenderer.h"
#include "engine/GameObject.h"
#include "engine/render/RenderRecorder.h"
#include "support/GameHarness.h"

namespace {

using testsupport::GameHarness;
using testsupport::HarnessOptions;

// The backend is handed out through the caller's pointer, which the hook captures by reference, so
// that pointer has to be alive when the hook runs.
HarnessOptions Offscreen(std::unique_ptr<backends::sdl::SdlBackend>& backend, bool record) {
  HarnessOptions o;
  o.width = 270;
  o.height = 480;
  o.prefs.emplace("Instrution", 1);
  o.recordDrawing = record;
  o.afterInstall = [&backend](engine::Runtime& rt) {
    std::string error;
    // The same 270 by 480 as the harness's own screen, so a touch at x 135 is halfway across both.
    backend = backends::sdl::CreateSdlBackend(
        rt, {.mode = backends::sdl::SdlMode::Offscreen, .width = 270, .height = 480}, error);
    ASSERT_TRUE(backend) << error;
  };
  return o;
}

// Only for a harness built with Offscreen: the module and its renderer are dereferenced unchecked.
const backends::sdl::SdlRenderer& Renderer(GameHarness& h) {
  return *h.rt().GetModule<backends::sdl::SdlDrawModule>()->renderer();
}

TEST(DrawRecordTest, TheGameKeepsNoRecordUnlessATestAsksForOne) {
  // Declared outside the block so that the harness, and the runtime the backend was created on,
  // are destroyed before the backend is.
  std::unique_ptr<backends::sdl::SdlBackend> backend;
  {
    GameHarness headless;
    headless.RunFrames(3);
    EXPECT_EQ(headless.rt().GetModule<engine::RenderRecorder>(), nullptr);
  }
  {
    GameHarness drawn(Offscreen(backend, false));
    drawn.RunFrames(3);
    EXPECT_EQ(drawn.rt().GetModule<engine::RenderRecorder>(), nullptr);
    EXPECT_FALSE(Renderer(drawn).drawnObjects().empty()) << "the frame is drawn all the same";
  }
  backend.reset();
}

TEST(DrawRecordTest, WhenAskedTheRecordListsWhatTheFrameDrewInOrder) {
  std::unique_ptr<backends::sdl::SdlBackend> backend;
  {
    GameHarness h(Offscreen(backend, true));
    const engine::RenderRecorder& recorder = *h.rt().GetModule<engine::RenderRecorder>();
    // Reads both lists afresh at each call. Comparing whole vectors catches a missing, repeated or
    // reordered name, not just a different count.
    auto compare = [&](const char* when) {
      SCOPED_TRACE(when);
      std::vector<std::string> recorded, drawn;
      for (const engine::DrawItem& item : recorder.lastFrame().items) recorded.push_back(item.object);
      for (std::string_view name : Renderer(h).drawnObjects()) drawn.emplace_back(name);
      // Two empty lists would compare equal, so a frame with real content is required first.
      EXPECT_GT(recorded.size(), 10u);
      EXPECT_EQ(recorded, drawn);
    };
    h.RunFrames(3);
    compare("menu");
    h.Click("btnStart");
    h.RunFrames(10);
    h.Down(135, 120);  // the first touch starts play
    h.RunSeconds(3);   // bullets and enemies in flight
    EXPECT_EQ(h.State()["state"], "Running");
    compare("running play");
    EXPECT_GT(recorder.lastFrame().Count("bullet"), 0) << "the field is in the record";
  }
  backend.reset();
}

}  // namespace
