/*
 * Runs a pool of verifier processes against a scripted verifier whose replay texts say how to
 * behave, and checks how the verifier's answer lines are read. A replay goes in through Submit
 * with a callback; the pool's threads pass each verdict to a shared collector, while the test
 * thread blocks in WaitFor until enough have come. With a single process the verdicts arrive in
 * the order of submission, so a test can index them. Each pool test declares its collector before
 * the pool, because the callbacks point into it and it must be destroyed last.
 */
#include "server/VerifierPool.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace server {
namespace {

using Kind = VerifyVerdict::Kind;

TEST(VerifierPoolTest, ReadsTheVerifiersAnswerLines) {
  struct Case {
    const char* line;
    Kind kind;
    std::int64_t score;
    const char* reason;
  };
  // A verdict that is not accepted has score 0 even if the line holds a number: accepted "yes"
  // with score 1 still gives 0. An accepted one drops the line's reason and leaves it empty.
  const Case cases[] = {
      {R"({"accepted":true,"reason":"accepted","text":"","score":1234,"level":2,"playSeconds":118.5})",
       Kind::Accepted, 1234, ""},
      {R"({"accepted":false,"reason":"score-differs","text":"ends at 1229"})", Kind::Rejected, 0,
       "score-differs"},
      {R"({"accepted":true})", Kind::Unavailable, 0, ""},              // a score is what it vouches for
      {R"({"accepted":false})", Kind::Unavailable, 0, ""},             // a refusal names its reason
      {R"({"accepted":"yes","score":1})", Kind::Unavailable, 0, ""},   // wrong type
      {R"({"score":1})", Kind::Unavailable, 0, ""},                    // no verdict
      {"accepted", Kind::Unavailable, 0, ""},                          // not JSON
      {R"({"accepted":true,"score":1.5})", Kind::Unavailable, 0, ""},  // not a whole score
  };
  for (const Case& c : cases) {
    const VerifyVerdict v = ParseVerdictLine(c.line);
    EXPECT_EQ(v.kind, c.kind) << c.line;
    EXPECT_EQ(v.score, c.score) << c.line;
    EXPECT_EQ(v.reason, c.reason) << c.line;
    if (v.kind != Kind::Accepted) {
      EXPECT_FALSE(v.message.empty()) << c.line;
    }
  }
}

// Collects the verdicts that the pool's threads hand over.
class Verdicts {
 public:
  VerifierPool::Done Sink() {
    return [this](VerifyVerdict v) {
      std::lock_guard lock(mutex_);
      got_.push_back(std::move(v));
      changed_.notify_all();
    };
  }
  // Returns a copy, so the caller reads it without the lock. After 30 seconds it returns whatever
  // has come, perhaps fewer than n, so check the size before indexing.
  std::vector<VerifyVerdict> WaitFor(std::size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(30), [&] { return got_.size() >= n; });
    return got_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<VerifyVerdict> got_;
};

VerifierPoolOptions Options(int processes, std::size_t queue = 16) {
  VerifierPoolOptions o;
  o.program = RG_SCRIPTED_VERIFIER;
  o.processes = processes;
  o.queueLimit = queue;
  // Short, so that a "hang" costs a test about 0.3 s, far below the 30 s that WaitFor allows.
  o.timeout = std::chrono::milliseconds(300);
  return o;
}

TEST(VerifierPoolTest, AVerifierThatFailsIsReplacedAndOnlyItsReplayIsLost) {
  Verdicts verdicts;
  VerifierPool pool(Options(1));
  for (const char* replay :
       {"accept 10", "die", "accept 20", "hang", "garbage", "reject seed-differs", "accept 30"}) {
    // The default queue of 16 has room for all seven, even if the verifier has not taken one yet.
    ASSERT_TRUE(pool.Submit(replay, verdicts.Sink())) << replay;
  }
  const std::vector<VerifyVerdict> v = verdicts.WaitFor(7);
  ASSERT_EQ(v.size(), 7U);
  EXPECT_EQ(v[0].kind, Kind::Accepted);
  EXPECT_EQ(v[0].score, 10);
  EXPECT_EQ(v[0].level, 1);
  EXPECT_EQ(v[1].kind, Kind::Rejected);  // the same bytes would bring the next verifier down too
  EXPECT_EQ(v[1].reason, "unplayable");
  EXPECT_EQ(v[2].kind, Kind::Accepted);
  EXPECT_EQ(v[2].score, 20);
  EXPECT_EQ(v[3].kind, Kind::Unavailable);  // timed out: perhaps the server was too busy, ask again
  EXPECT_EQ(v[3].message, "the verifier took too long");
  EXPECT_EQ(v[4].kind, Kind::Unavailable);
  EXPECT_EQ(v[5].kind, Kind::Rejected);
  EXPECT_EQ(v[5].reason, "seed-differs");
  EXPECT_EQ(v[6].kind, Kind::Accepted);
  EXPECT_EQ(v[6].score, 30);
  EXPECT_EQ(pool.Started(), 4U) << "one verifier, and a new one after each of die, hang and garbage";
  // Replays lost to die, hang and garbage count as answered too, since each got a verdict.
  EXPECT_EQ(pool.Answered(), 7U);
}

TEST(VerifierPoolTest, ReplaysArePlayedByEveryProcessOfThePool) {
  Verdicts verdicts;
  VerifierPool pool(Options(3, 64));
  // A hang holds each verifier until its time-out, so the pids that follow come from all three.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool.Submit("hang", verdicts.Sink()));
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(pool.Submit("pid", verdicts.Sink()));
  const std::vector<VerifyVerdict> v = verdicts.WaitFor(33);
  ASSERT_EQ(v.size(), 33U);
  std::set<std::int64_t> pids;
  for (const VerifyVerdict& x : v) {
    // A "pid" replay is accepted with the process id as its score. The three hangs come back
    // unavailable and are left out.
    if (x.kind == Kind::Accepted) pids.insert(x.score);
  }
  EXPECT_EQ(pids.size(), 3U);
}

TEST(VerifierPoolTest, AFullQueueRefusesAndStoppingAnswersTheWaiting) {
  Verdicts verdicts;
  std::size_t taken = 0;
  {
    // The inner scope destroys the pool while replays may still be waiting, which is the stop
    // under test.
    VerifierPool pool(Options(1, 2));
    ASSERT_TRUE(pool.Submit("hang", verdicts.Sink()));
    // Two wait behind the hang once it is being played, one while it still waits itself.
    while (pool.Submit("accept 1", verdicts.Sink())) ++taken;
    EXPECT_GE(taken, 1U);
    EXPECT_LE(taken, 2U);
    EXPECT_LE(pool.QueueLength(), 2U);
  }
  // The one added is the hang: with taken at 2, three verdicts are due.
  const std::vector<VerifyVerdict> v = verdicts.WaitFor(taken + 1);
  EXPECT_EQ(v.size(), taken + 1) << "every replay taken was answered, by a verifier or by the stop";
}

TEST(VerifierPoolTest, AProgramThatCannotStartAnswersUnavailable) {
  Verdicts verdicts;
  VerifierPoolOptions o = Options(1);
  o.program = "/nonexistent/ringguard-verify";
  VerifierPool pool(o);
  // Submit still takes the replay; the failed start shows only in its verdict.
  ASSERT_TRUE(pool.Submit("accept 1", verdicts.Sink()));
  const std::vector<VerifyVerdict> v = verdicts.WaitFor(1);
  ASSERT_EQ(v.size(), 1U);
  EXPECT_EQ(v[0].kind, Kind::Unavailable);
  EXPECT_NE(v[0].message.find("cannot start the verifier /nonexistent/ringguard-verify"), std::string::npos)
      << v[0].message;
}

}  // namespace
}  // namespace server
