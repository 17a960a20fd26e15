// Running play allocates nothing on the heap, headless and drawn: objects come from pools, text goes into
// buffers that are kept, the renderer's lists keep their capacity, a routine started in play takes the
// frame an ended one left, and a pooled body in a slot of the contact world it never used keeps its box
// in the slot. The one exception is a pickup: its
// copy is made from its template when it appears and destroyed when it is collected, and what collecting
// it reports to the games service is answered through the main loop's queue.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/AutoPlayer.h"
#include "backends/sdl/SdlBackend.h"
#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/render/Camera.h"
#include "game/GameManager.h"
#include "platform/MainLoop.h"
#include "platform/PlayerPrefs.h"
#include "platform/games/GamesService.h"
#include "server/ServerProcess.h"
#include "support/AllocCounter.h"
#include "support/GameHarness.h"

namespace {

using testsupport::GameHarness;
using testsupport::HarnessOptions;

constexpr int kWarmUpFrames = 600;  // the pools fill, pictures and labels are made once
constexpr int kCountedFrames = 300;

struct Outcome {
  int frames = 0;  // frames whose allocations count
  int exempt = 0;  // frames in which a pickup came or went, or the services answered
  std::uint64_t allocations = 0;
  std::string firstFrame;  // where the first counted allocation happened
};

int PickupsOnField() {
  rg::GameManager* gm = rg::GameManager::Instance.Get();
  return gm && gm->powerupParent ? static_cast<int>(gm->powerupParent->transform().childCount()) : 0;
}

/// The screen point of the enemy furthest out (the next to reach the end ring), or `keep` when none flies.
engine::Vector2 Aim(engine::Camera& cam, engine::Vector2 keep) {
  const engine::GameObject* target = rg::FurthestEnemy(*rg::GameManager::Instance.Get());
  if (!target) return keep;
  const engine::Vector3 p = cam.WorldToScreenPoint(target->transform().position());
  return {p.x, p.y};
}

/// Starts a game through the menu and plays it as a player does, the finger on the enemy furthest out,
/// one move a frame, counting the allocations of every frame after the warm-up, for `frames` frames or
/// until `done` says so after a frame. A frame in which `phase` changes does not count, nor one in which
/// a pickup came or went or the services answered. `between` runs before each counted frame, outside its
/// count; `mainThreadOnly` counts the frames' own allocations alone, not those of download workers
/// running beside them.
Outcome Play(GameHarness& h, int frames = kWarmUpFrames + kCountedFrames,
             const std::function<int()>& phase = {}, const std::function<bool()>& done = {},
             const std::function<void(int)>& between = {}, bool mainThreadOnly = false) {
  h.RunFrames(5);
  h.Click("btnStart");
  h.RunFrames(20);
  engine::Camera& cam = *engine::Camera::main(h.rt());
  const engine::Vector3 c = cam.WorldToScreenPoint({0, 0, 0});
  engine::Vector2 finger{c.x, c.y - 0.18f * static_cast<float>(engine::Screen::height())};
  h.Down(finger.x, finger.y);  // the first touch starts play
  EXPECT_EQ(h.State()["state"], "Running");
  platform::MainLoop& loop = h.services().Loop();
  Outcome out;
  for (int i = 0; i < frames && !(done && done()); ++i) {
    const engine::Vector2 p = finger = Aim(cam, finger);
    const int pickups = PickupsOnField();
    const std::size_t queued = loop.Pending();
    if (between && i >= kWarmUpFrames) between(i - kWarmUpFrames);
    const auto count = mainThreadOnly ? allocsupport::ThreadAllocations : allocsupport::Allocations;
    const int phaseBefore = phase ? phase() : 0;
    const std::uint64_t ran = loop.Ran();
    const std::uint64_t before = count();
    h.Move(p.x, p.y);
    const std::uint64_t made = count() - before;
    if (i < kWarmUpFrames) continue;
    // An answer run in the frame while another arrived leaves the queue's length as it was: both count.
    if (PickupsOnField() != pickups || loop.Pending() != queued || loop.Ran() != ran ||
        (phase && phase() != phaseBefore)) {
      ++out.exempt;
      continue;
    }
    ++out.frames;
    if (made && out.firstFrame.empty()) out.firstFrame = "frame " + std::to_string(i - kWarmUpFrames);
    out.allocations += made;
  }
  EXPECT_EQ(h.State()["state"], "Running") << "the game must still be running at the end";
  return out;
}

void ExpectNoAllocations(const Outcome& o) {
  EXPECT_EQ(o.allocations, 0u) << "first at " << o.firstFrame;
  // The exemption cannot swallow the run: pickups come every seven seconds or more.
  EXPECT_GE(o.frames, kCountedFrames - 30) << o.exempt << " frames exempt";
}

/// A returning player whose best score this game does not beat.
HarnessOptions Returning() {
  HarnessOptions o;
  o.prefs.emplace("Instrution", 1);
  o.prefs.emplace("HighScore", 100000);
  return o;
}

TEST(AllocationTest, RunningPlayHeadlessAllocatesNothing) {
  GameHarness h(Returning());
  ExpectNoAllocations(Play(h));
}

TEST(AllocationTest, ANewBestStoredAtEveryPointAllocatesNothing) {
  // A first game: every point is a new best, written to the store file as it is scored.
  HarnessOptions o;
  o.prefs.emplace("Instrution", 1);
  GameHarness h(o);
  const Outcome outcome = Play(h);
  ExpectNoAllocations(outcome);
  EXPECT_GT(platform::PlayerPrefs::GetInt("HighScore"), 0) << "no best was stored while counting";
}

TEST(AllocationTest, AScaledFieldGrowingPastItsLargestAllocatesNothing) {
  // Sixteen bullets a gun and beat, and a score that passes its milestones fast: when a pickup arms the
  // extra guns, more bullets fly than ever before in the game, and the contact world takes bodies into
  // slots it never used. Counted from before the extra guns fire until well after they stop.
  HarnessOptions o = Returning();
  o.fieldLoad = 16;
  GameHarness h(o);
  constexpr int kLongestWait = 60 * 300;  // five minutes of play for the extra guns to come and go
  int tripleFrames = 0;
  int afterTriple = 0;
  const auto triple = [] { return rg::GameManager::Instance.Get()->tripleEffect->activeSelf() ? 1 : 0; };
  const Outcome outcome = Play(h, kLongestWait, triple, [&] {
    tripleFrames += triple();
    afterTriple += tripleFrames > 0 && triple() == 0 ? 1 : 0;
    return afterTriple >= kCountedFrames;
  });
  ASSERT_GT(tripleFrames, 60) << "the extra guns never fired in " << kLongestWait << " frames";
  ExpectNoAllocations(outcome);
}

TEST(AllocationTest, RunningPlayDrawnOffscreenAllocatesNothing) {
  std::unique_ptr<backends::sdl::SdlBackend> backend;
  HarnessOptions o = Returning();
  o.width = 540;
  o.height = 960;
  o.afterInstall = [&backend](engine::Runtime& rt) {
    std::string error;
    backend = backends::sdl::CreateSdlBackend(
        rt, {.mode = backends::sdl::SdlMode::Offscreen, .width = 540, .height = 960}, error);
    ASSERT_TRUE(backend) << error;
  };
  {
    GameHarness h(o);
    ExpectNoAllocations(Play(h));
  }
  backend.reset();
}

TEST(AllocationTest, RunningPlayAllocatesNothingWhileTheGamesServerAnswers) {
  servertest::TempDir serverData("alloc-server");
  servertest::ServerProcess server(serverData.path());
  ASSERT_TRUE(server.ok()) << server.startOutput();
  HarnessOptions o = Returning();
  o.gamesServer = "http://127.0.0.1:" + std::to_string(server.port());
  GameHarness h(o);
  // Every second of play asks the server for a board; its answers arrive while frames run, and are
  // applied at the start of a frame (those frames are exempt, as every answer's is).
  int answers = 0;
  platform::GamesService& games = h.services().Games();
  const Outcome outcome = Play(
      h, kWarmUpFrames + kCountedFrames, {}, {},
      [&](int frame) {
        if (frame % 60 == 0)
          games.LoadScores(
              "rg.leaderboard.easy", platform::LeaderboardStart::TopScores, 10,
              platform::LeaderboardCollection::Public, platform::LeaderboardTimeSpan::AllTime,
              [&answers](const platform::LeaderboardScoreData& d) { answers += d.Valid() ? 1 : 0; });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the network's pace, not the frames'
      },
      true);
  ExpectNoAllocations(outcome);
  EXPECT_GE(answers, 3) << "the server answered too few of the loads during the counted frames";
  EXPECT_TRUE(games.Status().signedIn);
}

}  // namespace
