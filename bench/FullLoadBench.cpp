// One running frame of the full-load field, headless (FullLoad.h): the figure the peer engine's load.gd
// measures, with the heap allocations each frame makes.
#include <benchmark/benchmark.h>

#include "FullLoad.h"
#include "support/AllocCounter.h"

namespace {

/// Runs one frame of `game` per iteration and reports the heap allocations per frame; the frames run.
std::int64_t RunFrames(benchmark::State& state, benchsupport::FullLoad& game) {
  const std::uint64_t before = allocsupport::Allocations();
  std::int64_t frames = 0;
  for (auto _ : state) {
    game.Frame();
    ++frames;
  }
  const std::uint64_t allocs = allocsupport::Allocations() - before;
  state.counters["allocs_per_frame"] =
      frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
  return frames;
}

void BM_FullLoadFrame(benchmark::State& state) {
  benchsupport::FullLoad game;
  const int scoreBefore = game.Score();
  const std::int64_t frames = RunFrames(state, game);
  state.counters["score_per_second"] =
      frames ? static_cast<double>(game.Score() - scoreBefore) * 60.0 / static_cast<double>(frames) : 0.0;
  state.counters["bullets"] = game.ActiveBullets();
  state.counters["enemies"] = game.ActiveEnemies();
}

BENCHMARK(BM_FullLoadFrame)->Unit(benchmark::kMicrosecond);

// The same field scaled by the argument: that many bullets from each gun at each beat, that many enemies
// at each release, pools that many times as large.
void BM_FullLoadFrameScaled(benchmark::State& state) {
  benchsupport::FullLoad game(false, 1080, 1920, benchsupport::FullLoad::Drawing::SoftwareFrame,
                              static_cast<int>(state.range(0)));
  RunFrames(state, game);
  state.counters["bullets"] = game.ActiveBullets();
  state.counters["enemies"] = game.ActiveEnemies();
}

BENCHMARK(BM_FullLoadFrameScaled)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The same field drawn at 1080×1920 by the SDL backend's software renderer into an offscreen surface:
// game logic plus the software drawing of the busiest frames the game has.
void DrawnFrames(benchmark::State& state, int width, int height,
                 benchsupport::FullLoad::Drawing drawing = benchsupport::FullLoad::Drawing::SoftwareFrame) {
  benchsupport::FullLoad game(true, width, height, drawing);
  RunFrames(state, game);
}

void BM_FullLoadFrameOffscreen(benchmark::State& state) {
  DrawnFrames(state, 1080, 1920);
}
void BM_FullLoadFrameOffscreenHalf(benchmark::State& state) {
  DrawnFrames(state, 540, 960);
}
// What the software frame and the layers buy: the same frames with the layers kept as SDL textures in
// a frame texture, and with no layers at all (run alternately with the first for a ratio).
void BM_FullLoadFrameOffscreenTextureLayers(benchmark::State& state) {
  DrawnFrames(state, 1080, 1920, benchsupport::FullLoad::Drawing::TextureLayers);
}
void BM_FullLoadFrameOffscreenNoLayers(benchmark::State& state) {
  DrawnFrames(state, 1080, 1920, benchsupport::FullLoad::Drawing::NoLayers);
}

BENCHMARK(BM_FullLoadFrameOffscreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullLoadFrameOffscreenHalf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullLoadFrameOffscreenTextureLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullLoadFrameOffscreenNoLayers)->Unit(benchmark::kMillisecond);

}  // namespace
