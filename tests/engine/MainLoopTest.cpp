// The main loop around a backend that goes away and comes back: an interruption reaches the runtime
// once, a suspended app runs no frames but one of no time after its interruption and one per
// uncovering, and frames go on when it is back.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/MainLoop.h"
#include "engine/Runtime.h"
#include "support/Recorder.h"

namespace {

using Journal = std::vector<std::string>;

/// A backend driven by the test: what PumpEvents would have seen.
class AwayBackend : public engine::HeadlessBackend {
 public:
  bool suspended = false, interrupted = false, exposed = false;
  int framesShown = 0;
  bool Suspended() const override { return suspended; }
  bool TakeInterruption() override { return std::exchange(interrupted, false); }
  bool TakeRepaint() override { return std::exchange(exposed, false); }
  void AfterFrame() override { ++framesShown; }
};

TEST(MainLoop, ASuspendedAppIsDrawnAfterItsInterruptionAndWhenUncoveredAndRunsNoTime) {
  Journal j;
  engine::Runtime rt;
  rt.CreateObject("a").AddComponent<testsupport::Recorder>(j, "a");
  AwayBackend backend;
  ASSERT_TRUE(engine::RunFrame(rt, backend, {}));
  const double time = rt.time().time;
  j.clear();

  // Focus lost: the interruption, then one frame of no time that shows it.
  backend.suspended = backend.interrupted = true;
  ASSERT_TRUE(engine::RunFrame(rt, backend, {}));
  EXPECT_EQ(j.front(), "a.OnInterrupted");
  EXPECT_EQ(testsupport::Only(j, "Update").size(), 1u);
  EXPECT_EQ(backend.framesShown, 2);
  EXPECT_EQ(rt.time().time, time);
  for (int i = 0; i < 5; ++i) engine::RunFrame(rt, backend, {});
  EXPECT_EQ(backend.framesShown, 2) << "no frames while away";
  backend.exposed = true;
  engine::RunFrame(rt, backend, {});
  engine::RunFrame(rt, backend, {});
  EXPECT_EQ(backend.framesShown, 3) << "one frame per uncovering";
  EXPECT_EQ(rt.time().time, time);
  EXPECT_EQ(testsupport::Only(j, "OnInterrupted").size(), 1u);

  // Back: frames and time go on; an interruption of a running app (a turned page) runs its frame.
  backend.suspended = false;
  engine::RunFrame(rt, backend, {});
  EXPECT_GT(rt.time().time, time);
  backend.interrupted = true;
  engine::RunFrame(rt, backend, {});
  EXPECT_EQ(testsupport::Only(j, "OnInterrupted").size(), 2u);
  EXPECT_EQ(backend.framesShown, 5);
}

}  // namespace
