// The frame loop's own cost: per-frame component updates and routines waiting on game time, with the
// heap allocations made in steady state (after a warm-up frame).
#include <benchmark/benchmark.h>

#include "engine/Runtime.h"
#include "support/AllocCounter.h"

namespace {

// Times whole fixed-length frames of a runtime filled with objects of one component type, which
// decides whether a frame pays for transform writes in Update or for coroutines that mostly wait.
constexpr int kObjects = 1000;
constexpr float kFrame = 1.0f / 60.0f;

struct Spinner : engine::Component {
  void Update() override {
    engine::Transform& t = transform();
    t.localPosition(t.localPosition() + engine::Vector3{0.1f, 0.05f, 0} * engine::Time::deltaTime());
    t.Rotate({0, 0, 30 * engine::Time::deltaTime()});
  }
};

// The waiters start together, so their beats coincide about every twelfth frame (0.2 s at 60
// frames a second), and the counters average those with the quiet frames between.
struct Waiter : engine::Component {
  Waiter() { RegisterRoutine("Beat", &Waiter::Beat); }
  engine::Routine Beat() {
    while (true) co_await engine::WaitForSeconds(0.2f);
  }
};

template <class C>
void RunFrames(benchmark::State& state, bool routines) {
  engine::Runtime rt;
  for (int i = 0; i < kObjects; ++i) {
    auto& c = rt.CreateObject("o" + std::to_string(i)).AddComponent<C>();
    // Starting by name lets this line compile for Spinner too, which has no Beat.
    if (routines) c.StartCoroutine("Beat");
  }
  rt.Frame(kFrame);  // warm-up: Start calls, first steps
  // Read after the warm-up, so creating the objects stays out of the count.
  std::uint64_t before = allocsupport::Allocations();
  std::int64_t frames = 0;
  for (auto _ : state) {
    rt.Frame(kFrame);
    ++frames;
  }
  std::uint64_t allocs = allocsupport::Allocations() - before;
  state.SetItemsProcessed(state.iterations() * kObjects);
  // Inverted rate: time divided by iterations and objects, so a 50 µs frame gives 50 ns.
  state.counters["ns_per_object"] =
      benchmark::Counter(static_cast<double>(kObjects),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] =
      frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
}

void BM_FrameOfMovingObjects(benchmark::State& state) {
  RunFrames<Spinner>(state, false);
}
void BM_FrameOfWaitingRoutines(benchmark::State& state) {
  RunFrames<Waiter>(state, true);
}

BENCHMARK(BM_FrameOfMovingObjects);
BENCHMARK(BM_FrameOfWaitingRoutines);

}  // namespace
