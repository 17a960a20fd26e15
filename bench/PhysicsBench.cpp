// Trigger contacts: one physics step of a busy field, with a count of heap allocations per step.
#include "engine/physics/ContactWorld.h"

#include <benchmark/benchmark.h>

#include "support/AllocCounter.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

// Every operator new of the bench executable is counted (AllocCounter.cpp); the step must add none in
// steady state. Box2D's own allocation (a loop's vertices) uses malloc directly and is not counted.

namespace {

using engine::physics::BodyId;
using engine::physics::ContactWorld;
using engine::physics::ShapeDef;
using engine::physics::ShapeKind;
using engine::physics::Vec2f;

constexpr float kDt = 0.02f;
constexpr float kRingRadius = 5.0f;
constexpr int kRingSides = 64;

// Movers fly straight at 1.5 to 7.5 units per second and bounce inside a square that spreads them evenly;
// its corners lie outside the ring, so movers cross the ring now and then.
struct Mover {
  BodyId id = engine::physics::kNoBody;
  Vec2f start;
  Vec2f velocity;
};

constexpr float kHalfSide = 4.0f;

// Folds an unbounded coordinate into [-kHalfSide, kHalfSide], as a bounce off both walls.
float Bounce(float u) {
  const float w = std::fmod(std::fmod(u + kHalfSide, 4 * kHalfSide) + 4 * kHalfSide, 4 * kHalfSide);
  return w < 2 * kHalfSide ? w - kHalfSide : 3 * kHalfSide - w;
}

Vec2f MoverPosition(const Mover& m, float time) {
  return {Bounce(m.start.x + m.velocity.x * time), Bounce(m.start.y + m.velocity.y * time)};
}

void BM_ContactStep(benchmark::State& state) {
  const int moverCount = static_cast<int>(state.range(0));
  ContactWorld world;
  ShapeDef ring{.kind = ShapeKind::Loop};
  for (int i = 0; i < kRingSides; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / kRingSides;
    ring.points.push_back({kRingRadius * std::cos(a), kRingRadius * std::sin(a)});
  }
  world.Add(ring, 1, {0, 0}, 0, {1, 1});

  std::vector<Mover> movers;
  const ShapeDef circle{.kind = ShapeKind::Circle, .radius = 0.15f};
  for (int i = 0; i < moverCount; ++i) {
    const float speed = 1.5f + 6.0f * static_cast<float>(i % 17) / 16.0f;
    const float heading = 2.3999632f * static_cast<float>(i);  // golden angle: headings spread evenly
    const float fi = static_cast<float>(i);
    Mover m{.start = {std::fmod(fi * 1.618034f, 8.0f) - 4.0f, std::fmod(fi * 2.236068f, 8.0f) - 4.0f},
            .velocity = {speed * std::cos(heading), speed * std::sin(heading)}};
    m.id = world.Add(circle, 100 + static_cast<uint64_t>(i), MoverPosition(m, 0), 0, {1, 1});
    movers.push_back(m);
  }

  int step = 0;
  size_t begins = 0;
  auto runStep = [&] {
    ++step;
    const float time = static_cast<float>(step) * kDt;
    for (const Mover& m : movers) world.SetPose(m.id, MoverPosition(m, time), 0, {1, 1});
    world.Step(kDt);
    begins += world.Begins().size();
  };
  for (int i = 0; i < 3000; ++i) runStep();  // a minute of play: every buffer at full size

  begins = 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = allocsupport::Allocations();  // the step only, not the loop
    runStep();
    allocations += allocsupport::Allocations() - before;
    benchmark::DoNotOptimize(world.Begins().data());
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["allocs_per_step"] = static_cast<double>(allocations) / iterations;
  state.counters["begins_per_step"] = static_cast<double>(begins) / iterations;
  state.counters["bodies"] = static_cast<double>(world.BodyCount());
}
BENCHMARK(BM_ContactStep)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
