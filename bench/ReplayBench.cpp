// What verifying a replay costs: the recorded game played again headless, from its bytes to the
// verdict, per minute of the game's play. Two games of the built-in player: a short one shows the
// fixed cost of a verification (the services, the runtime, two scene loads), a long one the cost per
// minute of play.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/AutoPlayer.h"
#include "app/Boot.h"
#include "app/Replay.h"
#include "app/ReplayPlayer.h"
#include "app/ReplayRecorder.h"
#include "app/ReplayVerifier.h"
#include "engine/MainLoop.h"
#include "platform/Log.h"
#include "platform/Services.h"

namespace {

// Every game the built-in player finishes in `seconds` of seed 11 at 60 frames a second.
std::vector<rg::Replay> RecordGames(double seconds) {
  std::vector<rg::Replay> games;
  rg::ReplayScratchDirectory dir;
  platform::TeeSink quiet;
  platform::ScopedServices logScope({.log = &quiet});
  const rg::BootConfig config{.dataDir = dir.path(), .seed = 11, .width = 1080, .height = 1920};
  auto services = std::make_unique<rg::RunServices>(config);
  auto runtime = std::make_unique<engine::Runtime>();
  rg::ReplayRecorder* recorder = nullptr;
  rg::InstallGame(
      *runtime, config, *services, [](engine::Runtime& r) { r.AddModule<rg::AutoPlayer>(); },
      [&](engine::Runtime& r) {
        recorder = &r.AddModule<rg::ReplayRecorder>(
            rg::ReplayRecorderDef{.finished = [&](const rg::Replay& g) { games.push_back(g); }});
      });
  engine::HeadlessBackend backend(60);
  runtime->LoadSceneImmediately(1);
  engine::RunMainLoop(*runtime, backend, {.seconds = seconds});
  recorder->Finish();
  return games;
}

const std::vector<rg::Replay>& Games() {
  static const std::vector<rg::Replay> games = RecordGames(900);
  return games;
}

// arg 0: the shortest game, 1: the longest.
void BM_VerifyReplay(benchmark::State& state) {
  const std::vector<rg::Replay>& games = Games();
  if (games.empty()) {
    state.SkipWithError("no game finished");
    return;
  }
  const rg::Replay* pick = &games.front();
  for (const rg::Replay& g : games)
    if (state.range(0) == 0 ? g.playSeconds < pick->playSeconds : g.playSeconds > pick->playSeconds)
      pick = &g;
  const std::string bytes = rg::EncodeReplay(*pick);
  double cpu = 0;
  for (auto _ : state) {
    const std::clock_t before = std::clock();
    const rg::ReplayVerdict v = rg::VerifyReplay(bytes);
    cpu += static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
    if (!v.accepted) state.SkipWithError(v.reason.c_str());
  }
  const double minutes = pick->playSeconds / 60;
  state.counters["play_min"] = minutes;
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.counters["cpu_ms_per_play_min"] = cpu * 1e3 / static_cast<double>(state.iterations()) / minutes;
}
BENCHMARK(BM_VerifyReplay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
