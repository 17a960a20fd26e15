// The game's pictures are made on a worker behind the intro, so that the frame that first draws one in
// play finds it made. Whole games are played drawn offscreen by the built-in player, after the worker is
// done, and every picture they draw must have come from it: none is made on the main thread. The
// library's own rules (taken, waited for, made by the caller when the worker has not come to it, a
// replaced maker's picture never used) are checked with small makers of their own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/AutoPlayer.h"
#include "backends/sdl/SdlBackend.h"
#include "engine/render/Pictures.h"
#include "engine/render/RenderRecorder.h"
#include "scenes/art/Art.h"
#include "scenes/art/PictureNames.h"
#include "support/GameHarness.h"

namespace {

using engine::Image;
using engine::PictureLibrary;
using testsupport::GameHarness;
using testsupport::HarnessOptions;

/// Waits (real time) until every named picture is made; the names still missing after a minute.
std::vector<std::string> WaitUntilMade(const std::vector<std::string>& names) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::vector<std::string> missing = names;
  while (!missing.empty() && std::chrono::steady_clock::now() < give_up) {
    std::erase_if(missing, [](const std::string& name) { return PictureLibrary::IsMade(name); });
    if (!missing.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return missing;
}

struct Played {
  std::set<std::string> drawn;  // every sprite name drawn
  std::uint64_t madeOnMainThread = 0;
  std::string state;
};

/// Boots the game as the app does for a run that draws (the backend, then the pictures handed to the
/// worker), waits for the worker, then lets the built-in player play `seconds` from the menu on.
Played PlayDrawn(std::uint64_t seed, double seconds, bool firstLaunch) {
  std::unique_ptr<backends::sdl::SdlBackend> backend;
  HarnessOptions o;
  o.seed = seed;
  o.width = 360;
  o.height = 640;
  o.recordDrawing = true;
  if (!firstLaunch) o.prefs.emplace("Instrution", 1);
  std::vector<std::string> missing;
  o.afterInstall = [&](engine::Runtime& rt) {
    std::string error;
    backend = backends::sdl::CreateSdlBackend(
        rt, {.mode = backends::sdl::SdlMode::Offscreen, .width = 360, .height = 640}, error);
    ASSERT_TRUE(backend) << error;
    rt.AddModule<rg::AutoPlayer>();
    rg::MakeArtAhead();
    if (!firstLaunch) missing = WaitUntilMade(rg::ArtAheadNames());
  };
  Played out;
  {
    GameHarness h(o);
    EXPECT_TRUE(missing.empty()) << "never made ahead: " << missing.front();
    const std::uint64_t before = PictureLibrary::FirstMadeOnCaller();
    auto* recorder = h.rt().GetModule<engine::RenderRecorder>();
    const int frames = static_cast<int>(seconds * 60);
    for (int i = 0; i < frames; ++i) {
      h.RunFrames(1);
      for (const engine::DrawItem& item : recorder->lastFrame().items)
        if (!item.sprite.name.empty()) out.drawn.insert(item.sprite.name);
    }
    out.madeOnMainThread = PictureLibrary::FirstMadeOnCaller() - before;
    out.state = h.State()["state"];
  }
  backend.reset();
  return out;
}

// Games with a power-up's pickup and screen-wide glow, their game overs and the next games: one a case,
// so that each plays within its own time limit under the sanitizers.
struct WholeGame {
  std::uint64_t seed;
  double seconds;  // until the glow has shown
  const char* pickup;
  const char* glow;
};

void PrintTo(const WholeGame& game, std::ostream* out) {
  *out << "seed " << game.seed << ", " << game.seconds << " s";
}

class WholeGamesTest : public ::testing::TestWithParam<WholeGame> {};

TEST_P(WholeGamesTest, DrawOnlyPicturesTheWorkerMade) {
  const WholeGame c = GetParam();
  const Played p = PlayDrawn(c.seed, c.seconds, false);
  for (const char* name : {rg::art::kEndRing, rg::art::kBackground, rg::art::kBullet, c.pickup, c.glow,
                           rg::art::kBtnShowVideo, rg::art::kBtnRestart})
    EXPECT_TRUE(p.drawn.contains(name)) << name << " was never drawn";
  EXPECT_EQ(p.madeOnMainThread, 0u) << "pictures made at their first draw";
}

INSTANTIATE_TEST_SUITE_P(PicturesAheadTest, WholeGamesTest,
                         ::testing::Values(WholeGame{22, 52, rg::art::kPowerupTriple, rg::art::kTripleEffect},
                                           WholeGame{9, 48, rg::art::kPowerupSlow, rg::art::kSlowEffect}),
                         [](const auto& info) { return info.param.glow; });

TEST(PicturesAheadTest, AFirstLaunchMakesItsPicturesAtTheirFirstDraw) {
  // The instructions over the menu leave no room to hold pictures made ahead: none is handed over.
  const Played p = PlayDrawn(11, 2, true);
  EXPECT_TRUE(p.drawn.contains(rg::art::kSlide0));
  EXPECT_GT(p.madeOnMainThread, 0u);
  EXPECT_FALSE(PictureLibrary::IsMade(rg::art::kTripleEffect)) << "made ahead at a first launch";
}

/// A worker that runs its task on a thread the test joins.
struct JoinedWorker {
  std::vector<std::thread> threads;
  ~JoinedWorker() {
    for (std::thread& t : threads) t.join();
  }
  PictureLibrary::Worker Get() {
    return [this](std::function<void()> task) {
      threads.emplace_back(std::move(task));
      return true;
    };
  }
};

Image Plain(int size, std::uint8_t value) {
  return {size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4, value)};
}

TEST(PicturesAheadTest, APictureIsTakenFromTheWorkerWaitedForOrMadeByTheCaller) {
  std::atomic<int> made{0};
  std::atomic<bool> started{false}, release{false};
  PictureLibrary::Register("ahead/first", [&] {
    started = true;
    while (!release) std::this_thread::yield();  // held on the worker until the main thread asks for it
    ++made;
    return Plain(4, 1);
  });
  PictureLibrary::Register("ahead/second", [&] {
    ++made;
    return Plain(4, 2);
  });
  PictureLibrary::Register("ahead/replaced", [&] { return Plain(4, 3); });
  const std::uint64_t before = PictureLibrary::FirstMadeOnCaller();
  {
    JoinedWorker worker;
    ASSERT_TRUE(PictureLibrary::MakeAhead({"ahead/first", "ahead/second", "ahead/replaced", "ahead/unknown"},
                                          worker.Get()));
    while (!started) std::this_thread::yield();
    // The worker holds "first": asking for "second" makes it here, and the worker skips it.
    const Image* second = PictureLibrary::Find("ahead/second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->rgba[0], 2);
    EXPECT_EQ(PictureLibrary::FirstMadeOnCaller() - before, 1u);
    // A new maker for a name replaces the one handed to the worker.
    PictureLibrary::Register("ahead/replaced", [] { return Plain(4, 9); });
    release = true;
    // "first" is being made: it is waited for, not made twice.
    const Image* first = PictureLibrary::Find("ahead/first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->rgba[0], 1);
  }
  EXPECT_EQ(made, 2) << "every picture is made once";
  EXPECT_EQ(PictureLibrary::FirstMadeOnCaller() - before, 1u);
  const Image* replaced = PictureLibrary::Find("ahead/replaced");
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->rgba[0], 9) << "the replaced maker's picture was used";
}

TEST(PicturesAheadTest, WithoutAWorkerNothingChanges) {
  PictureLibrary::Register("ahead/alone", [] { return Plain(4, 5); });
  EXPECT_FALSE(
      PictureLibrary::MakeAhead({"ahead/alone"}, [](const std::function<void()>&) { return false; }));
  EXPECT_FALSE(PictureLibrary::IsMade("ahead/alone"));
  const std::uint64_t before = PictureLibrary::FirstMadeOnCaller();
  ASSERT_NE(PictureLibrary::Find("ahead/alone"), nullptr);
  EXPECT_EQ(PictureLibrary::FirstMadeOnCaller() - before, 1u);
}

}  // namespace
