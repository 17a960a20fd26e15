#pragma once
/// The seedable random sources of a run. A runtime holds two: the rules' stream, which every draw that
/// decides a game comes from, so a seed replays a game exactly, and the decorations' stream (camera
/// shake, particles, ambience), so that what is shown never moves the rules' draws. The distributions
/// are written out (not std::uniform_*), so a seed gives the same draws with every standard library.
#include <array>
#include <cstdint>

#include "engine/Math.h"

namespace engine {

class RandomSource {
 public:
  explicit RandomSource(std::uint64_t seed = 1) { Seed(seed); }
  void Seed(std::uint64_t seed);
  /// The decorations' seed that goes with the rules' seed.
  static std::uint64_t DecorativeSeed(std::uint64_t seed) { return seed ^ 0xD5A61266F0C9392Cull; }
  /// Uniform integer in [minInclusive, maxExclusive); returns min when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  /// Uniform float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);
  /// Uniform float in [0, 1].
  float Value();
  /// Uniform point inside the unit sphere.
  Vector3 InsideUnitSphere();
  Vector2 InsideUnitCircle();
  std::uint64_t NextU64();

  /// The generator's whole state: restoring it replays every later draw exactly (a replay's start).
  using State = std::array<std::uint64_t, 4>;
  State GetState() const { return {state_[0], state_[1], state_[2], state_[3]}; }
  void SetState(const State& s) {
    for (std::size_t i = 0; i < s.size(); ++i) state_[i] = s[i];
  }

 private:
  std::uint64_t state_[4]{};
};

/// Draws from the current runtime's rules' stream.
namespace Random {
void InitState(std::uint64_t seed);
int Range(int minInclusive, int maxExclusive);
float Range(float minInclusive, float maxInclusive);
float value();
Vector3 insideUnitSphere();
Vector2 insideUnitCircle();
}  // namespace Random

/// Draws from the current runtime's decorations' stream: for what only shows (shake, particles, ambience).
namespace DecorativeRandom {
int Range(int minInclusive, int maxExclusive);
float Range(float minInclusive, float maxInclusive);
Vector3 insideUnitSphere();
}  // namespace DecorativeRandom

}  // namespace engine
