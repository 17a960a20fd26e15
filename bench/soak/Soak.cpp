// The soak: the real game played headless by the built-in player (--autoplay's) for a long stretch of
// game time, a week by default, with the heap read at its start and its end. Every game it plays ends
// in a continue, a restart or a trip home, so scenes are loaded again and again, as a player's week
// would load them. The heap is glibc's count of bytes in use (mallinfo2: the arena's and the blocks
// mapped on their own), read after the first minute of play (the stores opened, the pools filled, the
// sounds of the first game made) and at the end.
//
//   ringguard_soak [--seconds S] [--seed N]    # default: 604800 s, a week of game time; seed 11
//
// Prints a line per simulated day and, last, "heap at start … MiB, at end … MiB, growth … MiB".
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/AutoPlayer.h"
#include "app/Boot.h"
#include "engine/Debug.h"
#include "engine/MainLoop.h"
#include "engine/Runtime.h"
#include "platform/Services.h"

namespace {

constexpr double kWeek = 7 * 24 * 3600;
constexpr double kDay = 24 * 3600;
constexpr double kWarmUp = 60;  // game seconds before the start heap is read
constexpr double kMiB = 1024.0 * 1024.0;

double HeapMiB() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / kMiB;
}

// A log that keeps nothing: a week of play logs a line now and then, which would add up in a capture.
class DiscardSink final : public engine::LogSink {
 public:
  void Write(engine::LogLevel /*level*/, std::string_view /*message*/,
             const engine::Object* /*context*/) override {}
};

}  // namespace

int main(int argc, char** argv) {
  // The heap as the game has it (app/main.cpp): one arena, large buffers mapped on their own.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_ARENA_MAX, 1);
  double seconds = kWeek;
  std::uint64_t seed = 11;
  bool good = argc % 2 == 1;
  for (int i = 1; good && i + 1 < argc; i += 2) {
    char* end = nullptr;
    if (std::strcmp(argv[i], "--seconds") == 0) {
      seconds = std::strtod(argv[i + 1], &end);
    } else if (std::strcmp(argv[i], "--seed") == 0) {
      seed = std::strtoull(argv[i + 1], &end, 10);
    }
    good = end != nullptr && end != argv[i + 1] && *end == '\0' && seconds > kWarmUp;
  }
  if (!good) {
    std::fprintf(stderr, "usage: %s [--seconds S (more than %.0f; default a week)] [--seed N]\n", argv[0],
                 kWarmUp);
    return 2;
  }

  char pattern[] = "/tmp/ringguard-soak-XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("ringguard_soak: no temporary directory");
    return 1;
  }
  const std::filesystem::path dataDir = pattern;
  DiscardSink log;
  double startHeap = 0, endHeap = 0, gameTime = 0;
  int loads = 0;
  const auto began = std::chrono::steady_clock::now();
  {
    platform::ScopedServices logScope({.log = &log});
    const rg::BootConfig config{.dataDir = dataDir, .seed = seed, .width = 1080, .height = 1920};
    auto services = std::make_unique<rg::RunServices>(config);
    auto runtime = std::make_unique<engine::Runtime>();
    rg::InstallGame(*runtime, config, *services, [](engine::Runtime& r) { r.AddModule<rg::AutoPlayer>(); });
    engine::HeadlessBackend backend(60);
    runtime->LoadSceneImmediately(0);
    double nextDay = kDay;
    while (engine::RunFrame(*runtime, backend, {.seconds = seconds})) {
      const double now = runtime->time().time;
      if (startHeap == 0 && now >= kWarmUp) startHeap = HeapMiB();
      if (now >= nextDay) {
        std::printf("  day %.0f: heap %.2f MiB, %lld scene loads\n", now / kDay, HeapMiB(),
                    static_cast<long long>(runtime->SceneLoadCount()));
        std::fflush(stdout);
        nextDay += kDay;
      }
    }
    endHeap = HeapMiB();
    gameTime = runtime->time().time;
    loads = runtime->SceneLoadCount();
  }
  std::error_code ec;
  std::filesystem::remove_all(dataDir, ec);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf(
      "%.0f s of game time (%.2f days, %lld scene loads) in %.0f s: heap at start %.2f MiB, at end "
      "%.2f MiB, growth %+.2f MiB\n",
      gameTime, gameTime / kDay, static_cast<long long>(loads), wall, startHeap, endHeap,
      endHeap - startHeap);
  return 0;
}
