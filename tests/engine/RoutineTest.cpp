/*
 * Checks coroutines and delayed calls that a component registers by name, by running whole frames
 * and comparing a log of what ran. Most tests use a fixture whose component logs its steps, many
 * with the game time, so one list shows both order and timing. Time moves only when a test runs
 * frames, so each test starts or cancels something, runs frames, then reads the log. The last test
 * has its own component, to show that a stop and a start under one name replace the running
 * routine.
 */
#include <gtest/gtest.h>

#include "engine/Runtime.h"

using engine::GameObject;
using engine::Routine;
using engine::Runtime;

namespace {

// Waits in these tests are mostly whole numbers of frames at this step: 0.1 s is 5 frames, 2 s is
// 100.
constexpr float kFrame = 0.02f;

class Beats : public engine::Component {
 public:
  // A reference to the fixture's vector, so the entries can still be read after the component is
  // gone.
  std::vector<std::string>& log;
  // StartCoroutine and Invoke look these names up. Counted takes an argument and is not
  // registered: its routine object is passed beside the name.
  explicit Beats(std::vector<std::string>& sink) : log(sink) {
    RegisterRoutine("Tick", &Beats::Tick);
    RegisterRoutine("Frames", &Beats::Frames);
    RegisterRoutine("EndOfFrame", &Beats::EndOfFrame);
    RegisterCall("Later", &Beats::Later);
  }
  Routine Tick() {
    log.push_back("tick-start@" + Now());
    // Has no end of its own, so a test can still find it running after 0.3 s and see a stop from
    // outside take effect.
    while (true) {
      co_await engine::WaitForSeconds(0.1f);
      log.push_back("tick@" + Now());
    }
  }
  Routine Frames() {
    log.push_back("f0");
    co_await engine::NextFrame{};
    log.push_back("f1");
    co_await engine::NextFrame{};
    log.push_back("f2");
  }
  Routine EndOfFrame() {
    co_await engine::WaitForEndOfFrame{};
    log.push_back("end-of-frame");
  }
  Routine Counted(int n) {
    for (int i = 0; i < n; ++i) co_await engine::WaitForSeconds(0.02f);
    log.push_back("counted " + std::to_string(n));
  }
  void Later() { log.push_back("later@" + Now()); }
  static std::string Now() {
    char buf[16];
    // Two decimals hide the small error that summing 0.02f steps leaves in the clock.
    std::snprintf(buf, sizeof buf, "%.2f", engine::Time::timeAsDouble());
    return buf;
  }
};

struct World : ::testing::Test {
  std::vector<std::string> log;  // outlives the component, which may be destroyed in a test
  Runtime rt;
  // Members are built in the order they are declared, so rt must stay above go, and go above
  // beats.
  GameObject& go = rt.CreateObject("beats");
  Beats& beats = go.AddComponent<Beats>(log);
  void Run(float seconds) {
    // Adding 0.5 rounds to the nearest frame: 0.3 s gives 15 frames even if the quotient falls
    // just under 15.
    int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) rt.Frame(kFrame);
  }
};

TEST_F(World, FirstStepRunsInsideTheStartingCallAndWaitsUseGameTime) {
  beats.StartCoroutine("Tick");
  ASSERT_EQ(beats.log.size(), 1u);
  EXPECT_EQ(beats.log[0], "tick-start@0.00");
  Run(0.3f);
  EXPECT_EQ(beats.log, (std::vector<std::string>{"tick-start@0.00", "tick@0.10", "tick@0.20", "tick@0.30"}));
  EXPECT_EQ(beats.RunningCoroutines("Tick"), 1);
}

TEST_F(World, StopByNameEndsOnlyThatRoutine) {
  beats.StartCoroutine("Tick");
  // Ten waits of 0.02 s end well within the 0.3 s run, so the entry shows that this routine
  // survived the stop of the other.
  beats.StartCoroutine("Counted", beats.Counted(10));
  beats.StopCoroutine("Tick");
  Run(0.3f);
  EXPECT_EQ(beats.log, (std::vector<std::string>{"tick-start@0.00", "counted 10"}));
  EXPECT_EQ(beats.RunningCoroutines("Tick"), 0);
}

TEST_F(World, NextFrameAndEndOfFrame) {
  beats.StartCoroutine("Frames");
  EXPECT_EQ(beats.log, (std::vector<std::string>{"f0"}));
  rt.Frame(kFrame);
  EXPECT_EQ(beats.log.back(), "f1");
  beats.StartCoroutine("EndOfFrame");  // outside a frame: resumes at the end of the next one
  rt.Frame(kFrame);
  EXPECT_EQ(beats.log, (std::vector<std::string>{"f0", "f1", "f2", "end-of-frame"}));
}

TEST_F(World, DeactivationEndsRoutinesAndStartingOnAnInactiveObjectDoesNothing) {
  beats.StartCoroutine("Tick");
  go.SetActive(false);
  Run(0.3f);
  EXPECT_EQ(beats.log.size(), 1u);
  // Tick logs inside the starting call, so an unchanged size right here means the start was
  // refused, not put off.
  beats.StartCoroutine("Tick");
  EXPECT_EQ(beats.log.size(), 1u);
  go.SetActive(true);
  Run(0.3f);
  EXPECT_EQ(beats.log.size(), 1u);  // nothing restarts a routine by itself
}

TEST_F(World, DelayedCallFiresAfterDeactivationButNotAfterDestruction) {
  beats.Invoke("Later", 0.5f);
  go.SetActive(false);
  Run(0.6f);
  EXPECT_EQ(beats.log, (std::vector<std::string>{"later@0.50"}));

  go.SetActive(true);
  beats.Invoke("Later", 0.5f);
  engine::Destroy(go);
  Run(0.6f);
  // Reads log and not beats.log, because the component was destroyed at the end of the first frame
  // and beats now dangles.
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(World, RepeatedCallsRunUntilCancelledByName) {
  beats.InvokeRepeating("Later", 0.1f, 0.2f);
  // The first call comes after 0.1 s and the others 0.2 s apart; the fourth would be due at 0.70,
  // beyond this run.
  Run(0.55f);
  EXPECT_EQ(beats.log, (std::vector<std::string>{"later@0.10", "later@0.30", "later@0.50"}));
  EXPECT_TRUE(beats.IsInvoking("Later"));
  beats.CancelInvoke("Later");
  Run(0.5f);
  EXPECT_EQ(beats.log.size(), 3u);
  EXPECT_FALSE(beats.IsInvoking("Later"));
}

TEST_F(World, DeactivationEndsRepeatedCallsForGoodButKeepsOneShotCalls) {
  beats.InvokeRepeating("Later", 0.1f, 0.2f);
  // 0.15 s rounds to 8 frames, so the clock stands at 0.16 and a delay of 0.34 ends at 0.50. The
  // repeated call would have been due at 0.30.
  Run(0.15f);
  beats.Invoke("Later", 0.34f);  // due at 0.50
  go.SetActive(false);
  Run(0.6f);
  EXPECT_EQ(beats.log, (std::vector<std::string>{"later@0.10", "later@0.50"}));
  go.SetActive(true);
  Run(0.5f);
  EXPECT_EQ(beats.log.size(), 2u);  // the repeated call is not resumed by the activation
  EXPECT_FALSE(beats.IsInvoking("Later"));
}

TEST_F(World, UnknownNamesAreRefusedWithoutCrashing) {
  beats.StartCoroutine("NoSuchRoutine");
  beats.Invoke("NoSuchMethod", 0.1f);
  Run(0.2f);
  EXPECT_TRUE(beats.log.empty());
  EXPECT_FALSE(beats.IsInvoking("NoSuchMethod"));
}

class Restarter : public engine::Component {
 public:
  int ends = 0;
  Restarter() { RegisterRoutine("Msg", &Restarter::Msg); }
  void Show() {
    // Stopping first leaves only the newest routine to reach the increment.
    StopCoroutine("Msg");
    StartCoroutine("Msg");
  }
  Routine Msg() {
    co_await engine::WaitForSeconds(2.0f);
    ++ends;
  }
};

TEST(Routines, RestartingByNameReplacesTheRunningOne) {
  Runtime rt;
  auto& r = rt.CreateObject("r").AddComponent<Restarter>();
  r.Show();
  for (int i = 0; i < 50; ++i) rt.Frame(kFrame);  // 1 s
  r.Show();
  for (int i = 0; i < 75; ++i) rt.Frame(kFrame);  // 2.5 s: the first would have ended at 2 s
  EXPECT_EQ(r.ends, 0);
  // The restart at 1 s is due at 3 s; these 30 frames carry the clock from 2.5 s to 3.1 s.
  for (int i = 0; i < 30; ++i) rt.Frame(kFrame);
  EXPECT_EQ(r.ends, 1);
}

}  // namespace
