#include "engine/render/ParticleSystem.h"

#include <gtest/gtest.h>

#include "engine/Runtime.h"

using engine::GameObject;
using engine::ParticleSystem;
using engine::Runtime;
using engine::Vector3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

ParticleSystem& MakeEffect(Runtime& rt, Vector3 at, bool loop = false) {
  engine::ConstructionScope scope(rt);  // it plays on activation, once its fields are set
  auto& go = rt.CreateObject("bulletHitEffect");
  go.transform().position(at);
  auto& ps = go.AddComponent<ParticleSystem>();
  ps.duration = 0.5f;
  ps.loop = loop;
  ps.startLifetime = 0.3f;
  ps.startSpeed = 4;
  ps.burstCount = 12;
  return ps;
}

void RunFrames(Runtime& rt, int n) {
  for (int i = 0; i < n; ++i) rt.Frame(kFrame);
}

TEST(ParticleSystem, ReactivationRestartsFromTheStartAtTheNewPlace) {
  Runtime rt;
  ParticleSystem& ps = MakeEffect(rt, {1, 2, 0});
  EXPECT_TRUE(ps.isPlaying());  // plays on activation
  ASSERT_EQ(ps.particleCount(), 12);
  RunFrames(rt, 6);
  EXPECT_NEAR(ps.time(), 0.1f, 1e-4f);
  int moved = 0;
  for (const auto& p : ps.particles()) moved += (p.position - Vector3{1, 2, 0}).magnitude() > 1e-4f ? 1 : 0;
  EXPECT_GT(moved, 0);

  // The shared effect is moved to a new hit, switched off and on again.
  ps.transform().position({-3, 0, 0});
  ps.gameObject().SetActive(false);
  EXPECT_FALSE(ps.isPlaying());
  EXPECT_EQ(ps.particleCount(), 0);
  ps.gameObject().SetActive(true);
  EXPECT_TRUE(ps.isPlaying());
  EXPECT_EQ(ps.time(), 0.0f);
  ASSERT_EQ(ps.particleCount(), 12);
  for (const auto& p : ps.particles()) EXPECT_EQ(p.position, Vector3(-3, 0, 0));
}

TEST(ParticleSystem, OneCycleEmitsThenPlaysOutWhileALoopingOneBurstsAgain) {
  Runtime rt;
  ParticleSystem& once = MakeEffect(rt, {}, false);
  ParticleSystem& looping = MakeEffect(rt, {}, true);
  RunFrames(rt, 15);  // 0.25 s: the first burst lives 0.3 s
  EXPECT_EQ(once.particleCount(), 12);
  RunFrames(rt, 6);  // 0.35 s: the first burst died
  EXPECT_EQ(once.particleCount(), 0);
  EXPECT_EQ(looping.particleCount(), 0);
  EXPECT_TRUE(once.isPlaying());  // still inside its cycle of 0.5 s
  RunFrames(rt, 10);              // 0.52 s: the cycle ended
  EXPECT_FALSE(once.isPlaying());
  EXPECT_FALSE(once.isEmitting());
  EXPECT_TRUE(looping.isPlaying());
  EXPECT_EQ(looping.particleCount(), 12);  // the second cycle's burst
  EXPECT_LT(looping.time(), 0.05f);
}

TEST(ParticleSystem, RateOverTimeAddsParticlesUpToTheLimit) {
  Runtime rt;
  ParticleSystem& ps = MakeEffect(rt, {});
  ps.Stop(true);
  ps.burstCount = 0;
  ps.rateOverTime = 30;
  ps.startLifetime = 10;
  ps.duration = 10;
  ps.Play();
  RunFrames(rt, 60);
  EXPECT_NEAR(ps.particleCount(), 30, 1);
  ps.maxParticles = 40;
  RunFrames(rt, 60);
  EXPECT_EQ(ps.particleCount(), 40);
  ps.Stop();
  EXPECT_FALSE(ps.isPlaying());
  EXPECT_EQ(ps.particleCount(), 40);  // a stop lets live particles play out
}

TEST(ParticleSystem, TheRunSeedDecidesTheParticles) {
  auto positions = [](std::uint64_t seed) {
    Runtime rt;
    rt.SeedRandom(seed);
    ParticleSystem& ps = MakeEffect(rt, {});
    RunFrames(rt, 5);
    std::vector<Vector3> out;
    for (const auto& p : ps.particles()) out.push_back(p.position);
    return out;
  };
  EXPECT_EQ(positions(7), positions(7));
  EXPECT_NE(positions(7), positions(8));
}

TEST(ParticleSystem, EffectsLeaveTheRulesStreamAlone) {
  // However many particles a burst shows, the rules' next draw is the one the seed gives.
  for (int burst : {0, 1, 40}) {
    Runtime rt;
    rt.SeedRandom(11);
    ParticleSystem& ps = MakeEffect(rt, {});
    ps.maxParticles = 100;
    ps.burstCount = burst;
    ps.Play();
    RunFrames(rt, 5);
    engine::RandomSource fresh(11);
    EXPECT_EQ(rt.random().NextU64(), fresh.NextU64()) << burst << " particles";
  }
}

}  // namespace
