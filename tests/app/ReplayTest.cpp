// Replays: games played by the built-in player through the real input path are recorded, and the
// verifier plays them again headless. Honest games are accepted at any frame rate; changed ones are
// refused, each with its own reason.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/AutoPlayer.h"
#include "app/Replay.h"
#include "app/ReplayPlayer.h"
#include "app/ReplayRecorder.h"
#include "app/ReplayVerifier.h"
#include "engine/Input.h"
#include "platform/PlayerPrefs.h"
#include "platform/Services.h"
#include "support/GameHarness.h"

namespace {

using testsupport::GameHarness;
using testsupport::HarnessOptions;

struct Session {
  std::vector<rg::Replay> games;
  std::set<std::string> sounds;  // the one-shot clips played (each pickup kind has its own)
};

// Lets the built-in player play `seconds` of game time at the frame times `frameTime` gives, and
// keeps the replay of every game it finished. With `nextLevels`, the level selector's next button is
// clicked that many times before the player starts; with `interruptEvery`, the app is interrupted (a
// lost focus) every that many seconds.
Session RecordAutoplay(std::uint64_t seed, double seconds, const std::function<float()>& frameTime,
                       bool returning, int nextLevels, double interruptEvery) {
  Session s;
  rg::ReplayRecorder* recorder = nullptr;
  HarnessOptions o;
  o.seed = seed;
  if (returning) o.prefs.emplace("Instrution", 1);
  o.first = [&](engine::Runtime& rt) {
    recorder = &rt.AddModule<rg::ReplayRecorder>(
        rg::ReplayRecorderDef{.finished = [&s](const rg::Replay& r) { s.games.push_back(r); }});
    if (nextLevels == 0) rt.AddModule<rg::AutoPlayer>();
  };
  GameHarness h(o);
  if (nextLevels > 0) {
    h.RunFrames(3);
    for (int i = 0; i < nextLevels; ++i) h.Click("btnNext");
    h.rt().AddModule<rg::AutoPlayer>();
  }
  double nextInterruption = interruptEvery > 0 ? interruptEvery : seconds + 1;
  for (double t = 0; t < seconds;) {
    if (t >= nextInterruption) {
      h.rt().Interrupt();
      nextInterruption += interruptEvery;
    }
    const float dt = frameTime();
    h.rt().Frame(dt);
    t += dt;
  }
  recorder->Finish();
  for (const std::string& clip : h.SoundsPlayed()) s.sounds.insert(clip);
  return s;
}

std::function<float()> Fixed(int hz) {
  return [dt = 1.0f / static_cast<float>(hz)] { return dt; };
}

// A window's frame times: anywhere from 30 to 144 frames a second, from a fixed sequence.
std::function<float()> Jittery() {
  return [x = std::uint32_t{12345}]() mutable {
    x = x * 1664525u + 1013904223u;
    const float u = static_cast<float>(x >> 8) / static_cast<float>(1u << 24);
    return 1.0f / 144 + u * (1.0f / 30 - 1.0f / 144);
  };
}

struct HonestCase {
  const char* name;
  std::uint64_t seed;
  double seconds;
  std::function<float()> frameTime;
  bool returning = true;
  int nextLevels = 0;
  double interruptEvery = 0;
};

const std::vector<HonestCase>& HonestCases() {
  static const std::vector<HonestCase> cases = {
      {"easy, 60 Hz", 11, 600, Fixed(60)},
      {"medium, 144 Hz", 12, 600, Fixed(144), true, 1},
      {"hard, 30 to 144 Hz as a window paces them", 13, 600, Jittery(), true, 2},
      {"first launch, 60 Hz", 14, 300, Fixed(60), false},
      {"60 Hz, the focus lost every 17 s", 15, 400, Fixed(60), true, 0, 17},
  };
  return cases;
}

// The games of the table's case `i`, recorded once per test program, when first asked for (a test
// that needs one case plays that case only).
const Session& Recorded(std::size_t i) {
  static std::vector<std::optional<Session>> sessions(HonestCases().size());
  if (!sessions[i]) {
    const HonestCase& c = HonestCases()[i];
    sessions[i] = RecordAutoplay(c.seed, c.seconds, c.frameTime, c.returning, c.nextLevels, c.interruptEvery);
  }
  return *sessions[i];
}

// The honest game the tampering starts from: started from the menu, with a continue in it.
const rg::Replay& Honest() {
  for (const rg::Replay& r : Recorded(0).games)
    if (!r.restart && r.continues > 0) return r;
  ADD_FAILURE() << "no menu-started game with a continue";
  return Recorded(0).games.front();
}

TEST(Replay, HonestGamesAreAcceptedAtEveryFrameRate) {
  std::set<int> levels;
  std::set<std::string> sounds;
  int continues = 0, restarts = 0, interruptions = 0;
  for (std::size_t i = 0; i < HonestCases().size(); ++i) {
    SCOPED_TRACE(HonestCases()[i].name);
    const Session& s = Recorded(i);
    ASSERT_GE(s.games.size(), 1u);
    sounds.insert(s.sounds.begin(), s.sounds.end());
    for (const rg::Replay& r : s.games) {
      const rg::ReplayVerdict v = rg::VerifyReplay(rg::EncodeReplay(r));
      EXPECT_TRUE(v.accepted) << v.reason;
      EXPECT_EQ(v.score, r.finalScore);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(v.playSeconds), std::bit_cast<std::uint64_t>(r.playSeconds));
      levels.insert(r.playedLevel);
      continues += r.continues;
      restarts += r.restart;
      for (const rg::ReplayStep& step : r.steps) interruptions += step.interrupted;
    }
  }
  // The table covers every level, each kind of pickup (the slowed enemies', the slowed bullets' and the
  // extra guns' sounds), games with continues and games started by a restart's reload.
  EXPECT_EQ(levels, (std::set<int>{0, 1, 2}));
  for (const char* pickup : {"slow", "powerUpFull", "triple"}) EXPECT_TRUE(sounds.count(pickup)) << pickup;
  EXPECT_GT(continues, 0);
  EXPECT_GT(restarts, 0);
  EXPECT_GT(interruptions, 0);
}

TEST(Replay, BytesReadBackAsWrittenAndStaySmall) {
  for (std::size_t i = 0; i < HonestCases().size(); ++i) {
    SCOPED_TRACE(HonestCases()[i].name);
    for (const rg::Replay& r : Recorded(i).games) {
      const std::string bytes = rg::EncodeReplay(r);
      rg::Replay back;
      std::string reason;
      ASSERT_EQ(rg::DecodeReplay(bytes, back, reason), rg::ReplayError::None) << reason;
      EXPECT_EQ(rg::EncodeReplay(back), bytes);
      // A two-minute game fits in 32 KiB, at any frame rate.
      if (r.playSeconds > 10) {
        EXPECT_LE(static_cast<double>(bytes.size()) * 120 / r.playSeconds, 32 * 1024);
      }
    }
  }
}

struct TamperCase {
  const char* name;
  std::function<void(rg::Replay&)> change;
  std::set<rg::ReplayError> refusedAs;
};

// The index of the step whose frame holds the game's first input event.
std::size_t FirstInputStep(const rg::Replay& r) {
  for (std::size_t i = 0; i < r.steps.size(); ++i)
    if (!r.steps[i].events.empty()) return i;
  return 0;
}

TEST(Replay, ChangedReplaysAreRefusedWithTheirReasons) {
  const std::set<rg::ReplayError> played = {rg::ReplayError::ScoreDiffers, rg::ReplayError::OutcomeDiffers};
  const std::vector<TamperCase> cases = {
      {"score raised by 5", [](rg::Replay& r) { r.finalScore += 5; }, {rg::ReplayError::ScoreDiffers}},
      {"the first input removed",
       [](rg::Replay& r) {
         auto& events = r.steps[FirstInputStep(r)].events;
         events.erase(events.begin());
       },
       played},
      {"the first input a frame later",
       [](rg::Replay& r) {
         const std::size_t i = FirstInputStep(r);
         // Its frame keeps no input, the next one gets it: the frame count stays as it was.
         rg::ReplayStep moved = r.steps[i];
         moved.events.clear();
         r.steps.insert(r.steps.begin() + static_cast<std::ptrdiff_t>(i), moved);
         r.steps[i + 1].events.insert(r.steps[i + 1].events.begin(), r.steps[i + 2].events.begin(),
                                      r.steps[i + 2].events.end());
         r.steps[i + 1].dt = r.steps[i + 2].dt;
         r.steps.erase(r.steps.begin() + static_cast<std::ptrdiff_t>(i + 2));
       },
       played},
      {"time steps scaled by 1.01",
       [](rg::Replay& r) {
         for (rg::ReplayStep& s : r.steps) s.dt *= 1.01f;
       },
       played},
      {"another seed", [](rg::Replay& r) { r.random = engine::RandomSource(12345).GetState(); }, played},
      {"another level", [](rg::Replay& r) { r.level = (r.level + 1) % 3; }, played},
      {"a frame time of 1/5 s", [](rg::Replay& r) { r.steps[3].dt = 0.2f; }, {rg::ReplayError::FrameTime}},
      {"a frame time of 1/2000 s",
       [](rg::Replay& r) { r.steps[3].dt = 0.0005f; },
       {rg::ReplayError::FrameTime}},
      {"a pointer far off the screen",
       [](rg::Replay& r) { r.steps[FirstInputStep(r)].events[0].position.x = 1e7f; },
       {rg::ReplayError::InputOutOfRange}},
      {"a key that does not exist",
       [](rg::Replay& r) {
         r.steps[FirstInputStep(r)].events.push_back(
             {.type = engine::InputEventType::KeyDown, .key = engine::KeyCode::Count});
       },
       {rg::ReplayError::InputOutOfRange}},
      {"a stick pushed past its end",
       [](rg::Replay& r) {
         r.steps[FirstInputStep(r)].events.push_back({.type = engine::InputEventType::GamepadAxisMotion,
                                                      .axis = engine::GamepadAxis::LeftX,
                                                      .axisValue = 3});
       },
       {rg::ReplayError::InputOutOfRange}},
      {"a start from a continue's score",
       [](rg::Replay& r) { r.restoredScore = 50; },
       {rg::ReplayError::InputOutOfRange}},
      {"four hours of play", [](rg::Replay& r) { r.playSeconds = 4 * 3600; }, {rg::ReplayError::TooLong}},
      {"an unknown format version",
       [](rg::Replay& r) { r.formatVersion = rg::kReplayFormatVersion + 1; },
       {rg::ReplayError::UnknownFormat}},
      {"another simulation version",
       [](rg::Replay& r) { r.simulationVersion = rg::kSimulationVersion + 1; },
       {rg::ReplayError::OtherSimulation}},
  };
  for (const TamperCase& c : cases) {
    SCOPED_TRACE(c.name);
    rg::Replay r = Honest();
    c.change(r);
    const rg::ReplayVerdict v = rg::VerifyReplay(rg::EncodeReplay(r));
    EXPECT_FALSE(v.accepted);
    EXPECT_TRUE(c.refusedAs.count(v.error)) << rg::ReplayErrorCode(v.error) << ": " << v.reason;
    EXPECT_FALSE(v.reason.empty());
  }
}

TEST(Replay, DamagedBytesAreRefusedWithTheirReasons) {
  const std::string honest = rg::EncodeReplay(Honest());
  struct Case {
    const char* name;
    std::string bytes;
    rg::ReplayError refusedAs;
    const char* says;
  };
  std::string flipped = honest;
  flipped[flipped.size() / 2] ^= 0x20;
  std::string foreignSimulation = rg::EncodeReplay([] {
    rg::Replay r = Honest();
    r.simulationVersion = 7;
    return r;
  }());
  const Case cases[] = {
      {"truncated", honest.substr(0, honest.size() - 10), rg::ReplayError::Truncated, "truncated"},
      {"cut inside its header", honest.substr(0, 7), rg::ReplayError::Truncated, "truncated"},
      {"a flipped byte", flipped, rg::ReplayError::Damaged, "checksum"},
      {"bytes added at the end", honest + "x", rg::ReplayError::Damaged, "damaged"},
      {"no replay at all", "PNG and more", rg::ReplayError::Damaged, "not a replay"},
      {"empty", "", rg::ReplayError::Damaged, "not a replay"},
      {"simulation version 7", foreignSimulation, rg::ReplayError::OtherSimulation,
       "recorded by simulation version 7; this game plays simulation version 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const rg::ReplayVerdict v = rg::VerifyReplay(c.bytes);
    EXPECT_FALSE(v.accepted);
    EXPECT_EQ(v.error, c.refusedAs) << v.reason;
    EXPECT_NE(v.reason.find(c.says), std::string::npos) << v.reason;
  }
}

TEST(Replay, AGameLongerThanTheLimitIsNotKept) {
  // The limit lowered to 100 s: the games that last longer are dropped, each with one log line.
  const auto& all =
      Recorded(0).games;  // the same player without the limit (recorded first: one game at a time)
  std::vector<rg::Replay> kept;
  HarnessOptions o;
  o.seed = 11;
  o.prefs.emplace("Instrution", 1);
  rg::ReplayRecorder* recorder = nullptr;
  o.first = [&](engine::Runtime& rt) {
    recorder = &rt.AddModule<rg::ReplayRecorder>(rg::ReplayRecorderDef{
        .maxPlaySeconds = 100, .finished = [&](const rg::Replay& r) { kept.push_back(r); }});
    rt.AddModule<rg::AutoPlayer>();
  };
  GameHarness h(o);
  h.RunSeconds(600);
  recorder->Finish();
  std::size_t longer = 0;
  for (const rg::Replay& r : all) longer += r.playSeconds > 100;
  ASSERT_GT(longer, 0u);
  EXPECT_EQ(kept.size(), all.size() - longer);
  for (const rg::Replay& r : kept) EXPECT_LE(r.playSeconds, 100);
  std::size_t lines = 0;
  for (const std::string& line : h.LogLines())
    lines += line.find("Replay recording stopped: the game is longer than 100 s") != std::string::npos;
  // One line a game: the finished ones, and the one still played at the end when it passed the limit.
  EXPECT_TRUE(lines == longer || lines == longer + 1) << lines << " lines, " << longer << " longer games";
}

TEST(Replay, NothingThePlayerDoesReachesAPlayingReplay) {
  // A 144 Hz game played at a 60 Hz window's pace, in a running game, while the player taps, presses
  // the back key and pause, and the window loses its focus.
  const rg::Replay recorded = Recorded(1).games.front();
  rg::ReplayPlayer* player = nullptr;
  rg::ReplayRecorder* again = nullptr;
  rg::ReplayOutcome outcome;
  HarnessOptions o;
  o.first = [&](engine::Runtime& rt) {
    player = &rt.AddModule<rg::ReplayPlayer>(recorded, [] {});
    again = &rt.AddModule<rg::ReplayRecorder>(
        rg::ReplayRecorderDef{.finished = [&](const rg::Replay& r) { outcome.Take(r); }});
  };
  GameHarness h(o);
  // The player's own settings are refused; a store of its own is taken.
  EXPECT_FALSE(rg::BeginReplay(h.rt(), *player));
  platform::PreferenceStore own;
  platform::Services services = platform::CurrentServices();
  services.store = &own;
  platform::ScopedServices scope(services);
  ASSERT_TRUE(rg::BeginReplay(h.rt(), *player));
  engine::InputModule& input = engine::InstallInput(h.rt());
  for (int frame = 0; !player->Ended(); ++frame) {
    if (frame % 40 == 5) input.Enqueue({.type = engine::InputEventType::MouseDown, .position = {540, 700}});
    if (frame % 40 == 7) input.Enqueue({.type = engine::InputEventType::MouseUp, .position = {540, 700}});
    if (frame % 97 == 11)
      input.Enqueue({.type = engine::InputEventType::KeyDown, .key = engine::KeyCode::Escape});
    if (frame % 61 == 13) input.Enqueue({.type = engine::InputEventType::KeyDown, .key = engine::KeyCode::P});
    if (frame % 300 == 17) h.rt().Interrupt();
    h.rt().Frame(1.0f / 60);
  }
  again->Finish();
  const rg::ReplayVerdict v = rg::Judge(recorded, outcome);
  EXPECT_TRUE(v.accepted) << v.reason;
  EXPECT_EQ(player->FramesPlayed(), recorded.frames);
  EXPECT_EQ(platform::PlayerPrefs::GetInt("Instrution", 0), 1);  // the recorded settings, in its own store
}

TEST(Replay, VerificationsOneAfterAnotherDoNotSeeEachOther) {
  // The same game, verified between others, gives the same answer every time.
  const std::string honest = rg::EncodeReplay(Honest());
  const rg::ReplayVerdict first = rg::VerifyReplay(honest);
  for (const rg::Replay& other : Recorded(1).games) rg::VerifyReplay(rg::EncodeReplay(other));
  const rg::ReplayVerdict again = rg::VerifyReplay(honest);
  EXPECT_TRUE(first.accepted && again.accepted) << first.reason << " / " << again.reason;
  EXPECT_EQ(first.score, again.score);
}

}  // namespace
